// Help texts of the geonav tool.  See help.h.
//
// These texts are the tool's one description: the manual page is made from them at build time
// (man_page.cpp), so the help and the page cannot disagree.
#include "help.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "civil_time.h"
#include "dem_file.h"
#include "geonav_constants.h"
#include "granule_netcdf.h"

namespace geonav_cli {

namespace {

// The options block of the line commands; %PRECISION% stands for the -p line where the
// decimals mean something.
const char *const kLineOptions =
    "Options:\n"
    "%PRECISION%"
    "  --input-string TEXT  records from TEXT, separated by ';' or newlines\n"
    "  -h, --help           this help\n"
    "One line out per line in: blank lines stay blank, '#' lines are copied, a bad\n"
    "line gives \"ERROR: field N (name): why\" or \"ERROR: line: why\"; status 1.\n";

// expanded() puts this in for %PRECISION% when the command takes -p, and an empty string
// otherwise. Its lines carry their own newlines, so the options block closes up without a gap when
// it is left out. With the default N of 4, N+3 gives the 7 decimals of the sunvec example.
const char *const kPrecisionOption =
    "  -p, --precision N    decimals of degrees and km (default 4, at most 12);\n"
    "                       unit vectors and AU get N+3\n";

// Put in for %TIME%, so the commands that use that key describe a time in the same words. The two
// samples name one instant: 31 days of January, 29 of February and 20 of March make day 80 of
// 2024, and 43200 seconds is noon.
const char *const kTimeForms =
    "  TIME   2024-03-20T12:00:00Z (UTC; fractional seconds allowed; Z optional)\n"
    "         or YEAR DOY SECONDS: 2024 80 43200 (seconds of day, 0 to below 86400)\n";

// The sample is noon UTC of 1 January 2000 at longitude 0, latitude 0. The Sun is then about 23
// degrees south of the equator, so the zenith angle is near 23 and the azimuth near 180, south.
// The locate example has the same time and ground point and must show the same pair.
const char *const kSunHelp =
    "usage: geonav sun [-p N] [--input-string TEXT] < RECORDS\n"
    "Solar zenith and azimuth at a ground point (library routine sunangs_r, with\n"
    "an empty nutation cache for each record).\n"
    "Input line:   TIME LON LAT          (fields separated by blanks or commas)\n"
    "%TIME%"
    "  LON    longitude, degrees east, -180..360\n"
    "  LAT    latitude, degrees north, -90..90 (taken as the local vertical)\n"
    "Output line:  ZENITH AZIMUTH\n"
    "  degrees; zenith 0..180 (over 90: Sun below the horizon); azimuth 0..360\n"
    "  clockwise from north, 0 when the zenith is 0.05 or less.  Years %YEARS%.\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ geonav sun --input-string \"2000 1 43200 0 0\"\n"
    "  23.0465 178.0717\n";

const char *const kSunvecHelp =
    "usage: geonav sunvec [-p N] [--input-string TEXT] < RECORDS\n"
    "Earth-fixed unit vector toward the Sun and the Earth-Sun distance (library\n"
    "routine getUnitRotatingSunVector<double>, an empty nutation cache each).\n"
    "Input line:   TIME                  (fields separated by blanks or commas)\n"
    "%TIME%"
    "Output line:  X Y Z DISTANCE\n"
    "  unit vector in the Earth-fixed frame (x to longitude 0, z to the true pole\n"
    "  of date), distance in AU; N+3 decimals.  Years %YEARS%.\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ geonav sunvec --input-string \"2000-01-01T12:00:00Z\"\n"
    "  0.9201871 0.0131728 -0.3912571 0.9833061\n";

// The sample by hand: the normal radius at latitude 45 is about 6388.84 km, so y is (6388.84 + 10)
// cos 45 = 4524.66, and longitude 90 leaves x at 0. For z the flattening shortens the radius to
// about 6346.07, and (6346.07 + 10) sin 45 = 4494.42.
const char *const kPosHelp =
    "usage: geonav pos [-p N] [--input-string TEXT] < RECORDS\n"
    "Geodetic coordinates to an Earth-fixed position (library routine nav_get_pos)\n"
    "on the ellipsoid of 6378.137 km and flattening 1/298.257.\n"
    "Input line:   LON LAT HEIGHT        (fields separated by blanks or commas)\n"
    "  LON     longitude, degrees east, -180..360\n"
    "  LAT     geodetic latitude, degrees north, -90..90\n"
    "  HEIGHT  height above the ellipsoid, km\n"
    "Output line:  X Y Z\n"
    "  Earth-fixed position, km: x to longitude 0, y to 90 east, z to the north\n"
    "  pole.\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ geonav pos --input-string \"90 45 10\"\n"
    "  0.0000 4524.6621 4494.4194\n";

// The sample's ground point is at x = 6378.137 km, so the spacecraft is 621.863 km above it and
// 500 km to the east. atan(500 / 621.863) is 38.80 degrees of zenith, and due east is azimuth 90.
const char *const kLookHelp =
    "usage: geonav look [-p N] [--input-string TEXT] < RECORDS\n"
    "Zenith and azimuth of the spacecraft seen from a ground point on the\n"
    "ellipsoid: the viewing (sensor) angles there (library routine get_zenaz).\n"
    "Input line:   X Y Z LON LAT         (fields separated by blanks or commas)\n"
    "  X Y Z   spacecraft position, km, Earth-fixed (as geonav pos prints it)\n"
    "  LON     ground point longitude, degrees east, -180..360\n"
    "  LAT     ground point geodetic latitude, degrees north, -90..90\n"
    "Output line:  ZENITH AZIMUTH\n"
    "  degrees; zenith 0..180; azimuth 0..360 clockwise from north, 0 when the\n"
    "  zenith is 0.05 or less.\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ geonav look --input-string \"7000 500 0 0 0\"\n"
    "  38.8005 90.0000\n";

// %DEMUSAGE%, %DEM% and %OUTPUT% are not known to expanded(); command_help() fills them according
// to whether the build reads DEM files. In the sample the spacecraft is on the x axis looking
// straight down, so it sees longitude 0, latitude 0 at sensor zenith 0.
const char *const kLocateHelp =
    "usage: geonav locate --pos X,Y,Z --vel VX,VY,VZ --time TIME [--att R,P,Y]\n"
    "%DEMUSAGE%"
    "Geolocates view vectors (l_sun_r, nav_gd_orient once, nav_get_geonav per line).\n"
    "  --pos X,Y,Z     spacecraft position, km, Earth-fixed, outside the ellipsoid\n"
    "  --vel VX,VY,VZ  spacecraft velocity, km/s, Earth-fixed (rotating frame)\n"
    "  --time TIME     2024-03-20T12:00:00Z, or YEAR,DOY,SECONDS\n"
    "  --att R,P,Y     attitude about x, y, z, degrees (0,0,0); --workers N threads\n"
    "%DEM%"

    "Input line:   U0 U1 U2  view vector, sensor frame (at zero attitude x along the\n"
    "              flight, y to its right, z to the nadir; any non-zero length)\n"
    "Output line:  LON LAT SOLAR_ZENITH SOLAR_AZIMUTH SENSOR_ZENITH SENSOR_AZIMUTH\n"
    "%OUTPUT%"
    "%OPTIONS%"
    "Example:\n"
    "  $ echo 0 0 1 | geonav locate --pos 7000,0,0 --vel 0,7.5,0 --time 2000,1,43200\n"
    "  0.0000 0.0000 23.0465 178.0717 0.0000 0.0000\n";

// In the sample sidereal time is about 280.46 degrees, so the position turns to x = 7000 cos
// 280.46 = 1270.9 and y = -7000 sin 280.46 = 6883.7. The speed falls from 7.5 to about 6.99 km/s,
// because the turning Earth carries a point at 7000 km along at about 0.51 km/s.
const char *const kEcefHelp =
    "usage: geonav ecef [--dut1 S] [--xp A] [--yp A] [-p N] [--input-string TEXT]\n"
    "TEME states, as SGP4 gives them, to Earth-fixed ones (nav_teme_to_ecef):\n"
    "mean sidereal time (IAU 1982) at UT1 = UTC + DUT1, then polar motion.\n"
    "Input line:   TIME X Y Z VX VY VZ [DUT1 XP YP]\n"
    "%TIME%"
    "  X Y Z VX VY VZ  TEME position, km, and inertial velocity, km/s\n"
    "  DUT1 XP YP      UT1-UTC (s, -0.9..0.9), polar motion (arc seconds, -1..1)\n"
    "                  of this record; else --dut1 S, --xp A, --yp A (default 0)\n"
    "Output line:  X Y Z VX VY VZ\n"
    "  Earth-fixed position, km, and velocity relative to the turning Earth,\n"
    "  km/s, N+3 decimals: the --pos and --vel of geonav locate.\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ geonav ecef --input-string \"2000-01-01T12:00:00Z 7000 0 0 0 7.5 0\"\n"
    "  1270.9176 6883.6595 0.0000 -6.8733851 1.2690206 0.0000000\n";

// The sample position keeps its length of 7000 km, since the change of frame just turns it, here
// by less than two degrees. The y velocity drops from 1 to about 0.49 km/s as the Earth's turning
// at that radius is taken off. The nested brackets mean that DX DY can follow DUT1 XP YP but not
// replace them.
const char *const kFrameHelp =
    "usage: geonav frame [--frame F] [--inverse] [--dut1 S] [--xp A] [--yp A]\n"
    "         [--dx A] [--dy A] [-p N] [--input-string TEXT] < RECORDS\n"
    "Inertial states to Earth-fixed (nav_frame_rotation), or back with --inverse.\n"
    "Input line:   TIME X Y Z VX VY VZ [DUT1 XP YP [DX DY]]\n"
    "%TIME%"
    "  X Y Z VX VY VZ  position, km, and velocity, km/s, in --frame F: gcrs\n"
    "                  (default; GCRF/ICRF axes), j2000, mod, tod or teme\n"
    "  DUT1 XP YP      UT1-UTC (s), polar motion (arc seconds) of this record;\n"
    "  DX DY           pole offsets dX, dY (arc seconds); else the options (0)\n"
    "Output line:  X Y Z VX VY VZ\n"
    "  Earth-fixed, the velocity relative to the turning Earth (N+3 decimals):\n"
    "  the --pos and --vel of geonav locate; with --inverse, the reverse.\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ geonav frame --input-string \"2024-03-20T12:00:00Z 7000 0 0 0 1 7.4\"\n"
    "  6996.5317 219.7145 16.4121 -0.0326985 0.4884819 7.4000183\n";
// An output line has 19 numbers, the 9 of the matrix row by row and 10 coefficients, so the sample
// cuts it to the first three. The quaternion 1 0 0 0 with its scalar part first is no rotation,
// which makes the first row 1 0 0 for the itrs reference.
const char *const kOrientHelp =
    "usage: geonav orient --pos X,Y,Z [--vel VX,VY,VZ] [--frame F] [--scalar S]\n"
    "         [--direction D] [--dut1 S] [--xp A] [--yp A] [--dx A] [--dy A] [-p N]\n"
    "The orientation matrix and ellipsoid coefficients of nav_get_geonav from an\n"
    "attitude quaternion (nav_quaternion_orient), for the state of the options.\n"
    "  --pos, --vel    km, km/s, Earth-fixed, as for geonav locate (--vel: orbit)\n"
    "  --frame F       the quaternion's reference: gcrs (default), j2000, mod, tod,\n"
    "                  teme (inertial: --dut1 etc. as geonav frame), itrs or orbit\n"
    "  --scalar S      first (default: Q0 is the scalar part) or last (Q3 is)\n"
    "  --direction D   frame_to_body (default: reference axes turned by q are the\n"
    "                  body axes) or body_to_frame (the reverse)\n"
    "Input line:   Q0 Q1 Q2 Q3 [TIME]  a unit quaternion (norm within 1e-6);\n"
    "  TIME (UTC) for an inertial frame only; itrs and orbit refuse it\n"
    "Output line:  M11 M12 M13 M21 ... M33 C1 ... C10  (N+3 decimals)\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ echo 1 0 0 0 | geonav orient --pos 7e3,0,0 --frame itrs | cut -d\" \" -f-3\n"
    "  1.0000000 0.0000000 0.0000000\n";
const char *const kInverseHelp =
    "usage: geonav inverse --granule FILE [-p N | --exact] [--input-string TEXT]\n"
    "The fractional scan line and sample of a swath that see each ground point\n"
    "(nav_swath_inverse, the states between lines by nav_interpolate_hermite).\n"
    "%GRANULE%"
    "    line T X Y Z VX VY VZ [R P Y]  per scan line: s; km, km/s Earth-fixed; deg\n"
    "    view U0 U1 U2 per sample, or scan A per sample and tilt A (degrees)\n"
    "Input line:   LON LAT [HEIGHT]  degrees; metres above the ellipsoid (default 0)\n"
    "Output line:  LINE SAMPLE STATUS  (--exact: LINE, SAMPLE to 17 digits)\n"
    "  0 at the first line and sample; status 0 found, 1 outside the lines, 2\n"
    "  outside the scan, 3 hidden, 4 no convergence (nan unless 0 or 3).\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ geonav inverse --input-string \"0 0\" --granule <(printf '%s\\n' \\\n"
    "      'line -1 7000 -7.5 0 0 7.5 0' 'line 1 7000 7.5 0 0 7.5 0' \\\n"
    "      'scan -9' 'scan 9')\n"
    "  0.5000 0.5000 0\n";
// The epoch field 24153.50000000 is day 153.5 of 2024, 1 June at 12:00 UTC, so the sample asks for
// the state one hour later. Each doubled backslash prints as one at the end of a line, where the
// shell joins the lines inside the quotes; the ';' then parts the two TLE lines.
const char *const kTleHelp =
    "usage: geonav tle --tle FILE | --lines \"L1;L2\" [--teme] [--dut1 S] [--xp A]\n"
    "                  [--yp A] [-p N] [--input-string TEXT]\n"
    "States of a TLE by SGP4/SDP4 (WGS-72): Earth-fixed, or TEME with --teme.\n"
    "  --tle FILE     the TLE's two lines, optionally after a name line; or\n"
    "  --lines L1;L2  the two lines.  A bad line is named with its field and columns.\n"
    "Input line:   TIME [DUT1 XP YP], within %TLEDAYS% days of the TLE's epoch\n"
    "%TIME%"
    "  DUT1 XP YP  UT1-UTC (s) and polar motion (arc seconds) of this record, else\n"
    "              --dut1 S, --xp A, --yp A (default 0); not with --teme\n"
    "Output line:  X Y Z VX VY VZ, km and km/s (N+3 decimals; Earth-relative)\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ geonav tle --input-string \"2024-06-01T13:00:00Z\" --lines \"\\\n"
    "  1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998;\\\n"
    "  2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280\"\n"
    "  2771.5034 -5374.0360 -3917.3149 -3.4062204 2.7128893 -6.1397650\n";

// The options are written out here without the %OPTIONS% key, so a change to kLineOptions does not
// reach this text. The sample time is halfway between two records 60 s apart: linear interpolation
// gives y = 450 / 2 = 225 km, as does 7.5 km/s over 30 s.
const char *const kEphemerisHelp =
    "usage: geonav ephemeris FILE [--satellite ID] [--degree N] [--dut1 S] [--xp A]\n"
    "                        [--yp A] [-p N] [--input-string TEXT] < RECORDS\n"
    "Earth-fixed states from an OEM (CCSDS, KVN) or SP3 file at record times,\n"
    "interpolated as the file says (SP3: Lagrange of --degree, default 9).\n"
    "Input line:   TIME\n"
    "%TIME%"
    "Output line:  X Y Z VX VY VZ   (km, and km/s relative to the turning Earth)\n"
    "  EME2000, GCRF, ICRF, MOD, TOD, TEME turned with --dut1 --xp --yp (default 0),\n"
    "  ITRF kept; times UTC, TAI, TT, GPS; anything else refused by keyword, value.\n"
    "Options: --satellite ID (an SP3 of several); -p N decimals (default 4; N+3 for\n"
    "  velocities); --input-string TEXT, records separated by ';'.  A time outside\n"
    "  the records (never extrapolated) gives \"ERROR: ... (time): why\"; status 1.\n"
    "Example:\n"
    "  $ printf '%s\\n' CCSDS_OEM_VERS=2.0 CREATION_DATE=2024-01-01T00:00:00 \\\n"
    "    ORIGINATOR=ME META_START OBJECT_NAME=SAT OBJECT_ID=1 CENTER_NAME=EARTH \\\n"
    "    REF_FRAME=ITRF2014 TIME_SYSTEM=UTC START_TIME=2024-01-01T00:00:00 \\\n"
    "    STOP_TIME=2024-01-01T00:01:00 INTERPOLATION=LINEAR META_STOP \\\n"
    "    '2024-01-01T00:00:00 7000 0 0 0 7.5 0' \\\n"
    "    '2024-01-01T00:01:00 7000 450 0 0 7.5 0' > sat.oem\n"
    "  $ geonav ephemeris sat.oem --input-string 2024-01-01T00:00:30Z\n"
    "  7000.0000 225.0000 0.0000 0.0000000 7.5000000 0.0000000\n";

// %LASTDATEYEAR% stands here twice, so replacing just the first occurrence of a key would not do.
// The sample rows agree with each other: 2000-01-01 is day 2451545, and 365 days later is 2451910,
// day 366 of that leap year.
const char *const kDateHelp =
    "usage: geonav date [--input-string TEXT] < RECORDS\n"
    "Calendar date, day of year and Julian day number, each from the others\n"
    "(library routines jd, jdate and jddate).\n"
    "Input line, one of:\n"
    "  YYYY-MM-DD     calendar date, 2024-03-20\n"
    "  YEAR DOY       year and day of year, 2024 80\n"
    "  JD N           Julian day number (the Julian date at noon), JD 2460390\n"
    "Output line:  YYYY-MM-DD YEAR DOY JDN\n"
    "Days of the years %YEARS% (JD %FIRSTJD% to %LASTJD%), where the library's\n"
    "formulas follow the Gregorian calendar; a YYYY-MM-DD up to %LASTDATE%, the\n"
    "last date jd follows it on (jd counts %LASTDATEYEAR% as a leap year): give the later\n"
    "days of %LASTDATEYEAR% as YEAR DOY.\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ geonav date --input-string \"2024-03-20;2000 1;JD 2451910\"\n"
    "  2024-03-20 2024 80 2460390\n"
    "  2000-01-01 2000 1 2451545\n"
    "  2000-12-31 2000 366 2451910\n";

// By these rules /usr/x splits into an empty component, usr and x, each written after a '/', hence
// //usr/x. A replaced variable gets no '/' in front, so the sample does not begin with two. Its
// single quotes make the shell hand over $DATA unexpanded.
const char *const kPathHelp =
    "usage: geonav path [--input-string TEXT] < RECORDS\n"
    "Expands the environment-variable reference of each path (library routine\n"
    "filenv): the path is split at '/', a component holding $NAME is replaced\n"
    "whole by the value of NAME, every other component is written as '/' and\n"
    "the component.  So $HOME/x gives <value of HOME>/x, /usr/x gives //usr/x\n"
    "and a/b gives /a/b.  A variable that is not set leaves the component as it\n"
    "is.  Input line: a path (leading and trailing blanks are dropped).\n"
    "Output line: the expanded path.  A path or expansion holding a line break,\n"
    "or one beginning with \"ERROR:\", is refused, so every line that begins with\n"
    "\"ERROR:\" is an error.  Paths holding ';' must come on standard input.\n"
    "%OPTIONS%"
    "Example:\n"
    "  $ DATA=/opt/data geonav path --input-string '$DATA/l1b/file.hdf'\n"
    "  /opt/data/l1b/file.hdf\n";

// demo takes no records, so this text has its own options list, and the calendar key is the one
// key in it. The defaults fit together: 400 lines of 6 s are 2400 s, the 40 minutes named, and 400
// lines of 1354 samples make 541600 nav_get_geonav calls.
const char *const kDemoHelp =
    "usage: geonav demo [--lines N] [--interval S] [--date TIME] [--out DIR] [-p N]\n"
    "Geolocates a built-in scene with the library and draws it.  A circular\n"
    "sun-synchronous orbit, 705 km high, inclination 98.2 degrees, descending\n"
    "node at 10:30 local solar time; a cross-track scanner of 1354 samples from\n"
    "-55 to +55 degrees, nadir pointing.  Per line: the Sun from l_sun_r, one\n"
    "nav_gd_orient; per sample: one nav_get_geonav.\n"
    "  --lines N       scan lines, 1..10000 (default 400)\n"
    "  --interval S    seconds between lines, 0.001..600 (default 6: 400 lines\n"
    "                  cover 40 minutes of the daytime pass)\n"
    "  --date TIME     UTC of the descending-node crossing, at the middle of the\n"
    "                  scene (default 2024-06-21T10:30:00Z); every line's time\n"
    "                  must fall in the years %YEARS%\n"
    "  --out DIR       directory for the files, made if missing (default .)\n"
    "  -p, --precision N  decimals in the CSV (default 4)\n"
    "  -h, --help      this help\n"
    "Writes DIR/swath.csv (line,sample,longitude,latitude,solar_zenith,\n"
    "solar_azimuth,sensor_zenith,sensor_azimuth; degrees, azimuths 0..360) and\n"
    "DIR/swath.svg (the swath's map, coloured by solar zenith), then a summary.\n"
    "A percentage runs on standard error when it is a terminal.  Exit status 1\n"
    "when a file cannot be written, 2 on a bad option.\n";

// Replaces the first occurrence of the key and leaves the text alone when the key is absent, so
// the same calls in expanded() serve texts with different keys. A key that stands twice needs the
// loop of with_calendar().
void replace(std::string &text, const std::string &key, const std::string &value)
{
    const std::size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), value);
}

// What inverse --granule reads: granule files too in a tool built with the netCDF library.
const char *const kGranuleHelp =
    "  --granule FILE  a granule file (NetCDF, not a TLE's: docs/granules.md) or\n"
    "                  its swath table (geonav.Swath.write_table), entries such as:\n";
// Fills the same slot as kGranuleHelp in a build that cannot read granule files. It must also end
// in "entries such as:", because the table entries follow it in kInverseHelp.
const char *const kTableOnlyHelp =
    "  --granule FILE  a swath table (geonav.Swath.write_table; granule files need\n"
    "                  the netCDF library, Debian: libnetcdf-dev), entries such as:\n";

// The terrain part of locate's help, in a tool built with GDAL (which reads the DEM).
const char *const kPlainUsage = "                     [-p N] [--input-string TEXT] < RECORDS\n";
const char *const kDemUsage =
    "         [--dem FILE [--geoid FILE]] [-p N] [--input-string TEXT] < RECORDS\n";
const char *const kDemHelp =
    "  --dem FILE      on the ground of a lon/lat DEM, m (GDAL); --geoid FILE: geoid\n";
// The option stays listed in a build that cannot serve it, so a user looking for --dem finds the
// reason and the package to install.
const char *const kNoDemHelp =
    "  --dem FILE      not in this build: GDAL reads DEMs (Debian: libgdal-dev)\n";
const char *const kPlainOutput =
    "  degrees, azimuths 0..360 clockwise from north; all six nan when the line\n"
    "  of sight misses the Earth or meets it only behind the sensor.\n";
// Goes directly after the "Output line:" of kLocateHelp and extends its six names with HEIGHT and
// STATUS, so the placeholder must stay next to that line.
const char *const kDemOutput =
    "  [HEIGHT STATUS]  degrees, azimuths 0..360 from north; with --dem the height,\n"
    "  m, and 0 ground 1 no data 2 hidden 3 limits 4 miss; nan: no Earth in view.\n";

// The served calendar of geonav_constants.h put into a help text, wherever it is named.
std::string with_calendar(std::string text)
{
    // A date such as 2024-03-20 needs 10 characters and the final null; snprintf would cut a
    // longer one short, not overrun the array.
    char last_date[16];
    std::snprintf(last_date, sizeof last_date, "%04d-%02d-%02d", geonav::kLastMonthDateYear,
                  geonav::kLastMonthDateMonth, geonav::kLastMonthDateDay);
    // The closing % is part of each key: it keeps %LASTDATE% from matching the front of
    // %LASTDATEYEAR%, so the order of the entries does not matter.
    const std::pair<const char *, std::string> keys[] = {
        {"%YEARS%", std::to_string(kFirstYear) + ".." + std::to_string(kLastYear)},
        {"%FIRSTJD%", std::to_string(geonav::kFirstServedDayNumber)},
        {"%LASTJD%", std::to_string(geonav::kLastServedDayNumber)},
        {"%LASTDATE%", last_date},
        {"%LASTDATEYEAR%", std::to_string(geonav::kLastMonthDateYear)},
    };
    for (const auto &[key, value] : keys) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
            text.replace(at, std::strlen(key), value);
            // Steps over the value just put in, so the next search starts after it and the loop
            // ends even if a value should contain its own key.
            at += value.size();
        }
    }
    return text;
}

// A line command's help with the time forms, the options block and the calendar put in;
// `precision` says whether the command takes -p.
std::string expanded(const char *text, bool precision)
{
    std::string out = text;
    replace(out, "%TIME%", kTimeForms);
    // Must come before %PRECISION%, which stands inside the options block and is not in the text
    // until that block is put in.
    replace(out, "%OPTIONS%", kLineOptions);
    replace(out, "%PRECISION%", precision ? kPrecisionOption : "");
    // Made a whole number first, because std::to_string writes a floating-point value with six
    // decimals.
    replace(out, "%TLEDAYS%", std::to_string(static_cast<int>(geonav::kTleLargestDays)));
    // Runs last, so a calendar key in one of the blocks put in above would be filled too. Keys it
    // does not know, such as %GRANULE%, pass through for command_help().
    return with_calendar(out);
}

}  // namespace

// Holds no % keys and is returned as written; a key added here would be printed as it stands. The
// commands it lists have to be kept in step by hand with command_names() and command_help().
std::string overview_help()
{
    return "usage: geonav COMMAND [OPTION...] < RECORDS   (geonav COMMAND --help for each)\n"
           "Navigation and solar geometry from the shell, one record per input line.\n"
           "Commands:\n"
           "  sun     TIME LON LAT            -> solar zenith and azimuth\n"
           "  sunvec  TIME                    -> Earth-fixed unit Sun vector, distance (AU)\n"
           "  pos     LON LAT HEIGHT          -> Earth-fixed X Y Z (km)\n"
           "  look    X Y Z LON LAT           -> viewing zenith and azimuth at the point\n"
           "  locate  U0 U1 U2 (view vector)  -> LON LAT, angles (--pos --vel --att --time)\n"
           "  ecef    TIME X Y Z VX VY VZ     -> Earth-fixed state of a TEME one\n"
           "  tle     TIME                    -> Earth-fixed state of a TLE (--tle, --lines)\n"
           "  frame   TIME X Y Z VX VY VZ     -> Earth-fixed state of an inertial one\n"
           "  ephemeris FILE, then TIME       -> Earth-fixed state from an OEM or SP3 file\n"
           "  orient  Q0 Q1 Q2 Q3 [TIME]      -> orientation and coefficients (--pos)\n"
           "  inverse LON LAT [HEIGHT]        -> LINE SAMPLE STATUS of a swath (--granule)\n"
           "  date    YYYY-MM-DD | YEAR DOY | JD N  -> all three forms\n"
           "  path    $VARIABLE/path          -> expanded path\n"
           "  demo    geolocates a built-in scene, writes swath.csv and swath.svg\n"
           "Records come from standard input or --input-string \"REC;REC;...\", an answer\n"
           "line each; -p N sets the decimals (default 4).  A bad record is answered by\n"
           "\"ERROR: field N (name): why\" or \"ERROR: line: why\", status 1; a bad option, 2.\n"
           "TIME is 2024-03-20T12:00:00Z (UTC) or YEAR DOY SECONDS (2024 80 43200).\n"
           "Angles in degrees, azimuths 0..360 clockwise from north, distances in km.\n"
           "  geonav --version    prints the version\n";
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid, and the views point at string literals. Each name has its branch in command_help();
// a new command needs both.
const std::vector<std::string_view> &command_names()
{
    static const std::vector<std::string_view> names = {
        "sun",  "sunvec", "pos",    "look",    "locate", "ecef", "ephemeris",
        "tle",  "frame",  "orient", "inverse", "date",   "path", "demo"};
    return names;
}

// Compares the name exactly and builds the text anew on each call. Most commands need just
// expanded(); locate and inverse then fill the keys that depend on the libraries in the build.
std::string command_help(std::string_view command)
{
    if (command == "sun") return expanded(kSunHelp, true);
    if (command == "sunvec") return expanded(kSunvecHelp, true);
    if (command == "pos") return expanded(kPosHelp, true);
    if (command == "look") return expanded(kLookHelp, true);
    if (command == "locate") {
        std::string text = expanded(kLocateHelp, true);
        // The three choices ask the same question, so the usage, option and output texts describe
        // the same build. They can follow expanded() because it leaves these keys untouched.
        replace(text, "%DEMUSAGE%", dem_files_supported() ? kDemUsage : kPlainUsage);
        replace(text, "%DEM%", dem_files_supported() ? kDemHelp : kNoDemHelp);
        replace(text, "%OUTPUT%", dem_files_supported() ? kDemOutput : kPlainOutput);
        return text;
    }
    if (command == "ecef") return expanded(kEcefHelp, true);
    if (command == "tle") return expanded(kTleHelp, true);
    if (command == "frame") return expanded(kFrameHelp, true);
    if (command == "orient") return expanded(kOrientHelp, true);
    if (command == "inverse") {
        std::string text = expanded(kInverseHelp, true);
        replace(text, "%GRANULE%", granule_files_supported() ? kGranuleHelp : kTableOnlyHelp);
        return text;
    }
    if (command == "ephemeris") return expanded(kEphemerisHelp, true);
    // false leaves the -p line out, here and for path: the answers are dates, whole numbers or
    // paths, with no decimals to set.
    if (command == "date") return expanded(kDateHelp, false);
    if (command == "path") return expanded(kPathHelp, false);
    // The calendar is put in directly, as the demo text has none of the other keys that expanded()
    // fills.
    if (command == "demo") return with_calendar(kDemoHelp);
    // The empty string is the sign of an unknown command; the branches above return a text that is
    // not empty.
    return std::string();
}

}  // namespace geonav_cli
