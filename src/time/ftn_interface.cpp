// By-reference twins for Fortran callers: every argument by address, no
// hidden length arguments.  Each forwards at once to its plain routine.
#include "geonav.h"

// jd of *year, *month, *day, returned as the function value.
int jd_(const int *year, const int *month, const int *day)
{
    return jd(*year, *month, *day);
}

// Stores julian(date_time) through julian_date; the function returns nothing.
void julian_(const double date_time[2], double *julian_date)
{
    *julian_date = julian(date_time);
}

// jdate of *jday: year and day of year through the two outputs.
void jdate_(const int *jday, int *year, int *doy)
{
    jdate(*jday, year, doy);
}

// jddate of *jday: year, month and day of month through the three outputs.
void jddate_(const int *jday, int *year, int *month, int *day)
{
    jddate(*jday, year, month, day);
}

// ymdhms2jul of the six values; the seconds come before the output, as there.
void ymdhms2jul_(const int *year, const int *month, const int *day, const int *hour,
                 const int *minute, const double *sec, double *dn)
{
    ymdhms2jul(*year, *month, *day, *hour, *minute, *sec, dn);
}

// gha2000 of *year and the fractional day *day.
void gha2000_(const int *year, const double *day, double *gha)
{
    gha2000(*year, *day, gha);
}

// getUnitRotatingSunVector<float>.  The template takes its time arguments by
// non-const reference, so they are copied first.
void l_sun_(const int *year, const int *day, const double *sec, float sun[3], float *distance)
{
    int year_copy = *year;
    int day_copy = *day;
    double sec_copy = *sec;
    getUnitRotatingSunVector<float>(year_copy, day_copy, sec_copy, sun, *distance);
}
