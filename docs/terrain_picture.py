"""Draws docs/terrain.png: how far terrain correction moves the swath's points
over the elevation tile of the tests (Luxembourg, 30''), seen from a
spacecraft well to the west so that the view is oblique.

Run from the repository root after a build:
    PYTHONPATH=build/python /usr/bin/python3 docs/terrain_picture.py
Needs python3-matplotlib and python3-gdal.
"""

import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from osgeo import gdal  # noqa: E402

import geonav  # noqa: E402
from geonav import terrain  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ELEV = os.path.join(ROOT, "tests", "data", "elev.tif")
EGM96 = "/usr/share/proj/egm96_15.gtx"
EXAGGERATION = 5.0


def main():
    dem = terrain.Dem.from_file(ELEV, geoid=EGM96)
    # 705 km up at 49.3 N, 0.5 E, flying north; the tile lies 26-35 degrees
    # east of nadir in scan angle.
    lats = 49.3 + 0.03 * np.arange(30)
    pos = np.stack([geonav.position(0.5, la, 705.0) for la in lats]).astype(np.float32)
    ahead = np.stack([geonav.position(0.5, la + 0.01, 705.0) for la in lats])
    vel = ((ahead - pos) / np.linalg.norm(ahead - pos, axis=1)[:, None] * 7.5).astype(np.float32)
    att = np.zeros_like(pos)
    angles = np.radians(np.linspace(26.0, 35.5, 70))
    view = np.stack([np.zeros_like(angles), np.sin(angles), np.cos(angles)], -1).astype(np.float32)
    sun = np.array([0.3, 0.2, 0.9], np.float32)
    flat = geonav.locate(pos, vel, att, view, sun=sun)
    out = geonav.locate(pos, vel, att, view, dem=dem, sun=sun)
    ok = out.status == terrain.GROUND

    dataset = gdal.Open(ELEV)
    x0, dx, _, y0, _, dy = dataset.GetGeoTransform()
    band = dataset.GetRasterBand(1)
    heights = np.ma.masked_equal(band.ReadAsArray(), band.GetNoDataValue())
    extent = [x0, x0 + dx * heights.shape[1], y0 + dy * heights.shape[0], y0]

    fig, ax = plt.subplots(figsize=(7.5, 7.0))
    image = ax.imshow(heights, extent=extent, cmap="terrain", vmin=0, vmax=700)
    fig.colorbar(image, ax=ax, shrink=0.8, label="height above the geoid, m")
    u = (out.lon - flat.lon)[ok] * EXAGGERATION
    v = (out.lat - flat.lat)[ok] * EXAGGERATION
    ax.quiver(flat.lon[ok], flat.lat[ok], u, v, angles="xy", scale_units="xy", scale=1,
              width=0.002, color="k")
    shift_km = np.hypot((out.lon - flat.lon) * 111.32 * np.cos(np.radians(49.8)),
                        (out.lat - flat.lat) * 110.6)[ok]
    ax.set_xlim(extent[0], extent[1])
    ax.set_ylim(extent[2], extent[3])
    ax.set_xlabel("longitude, degrees east")
    ax.set_ylabel("latitude, degrees north")
    ax.set_title("Ellipsoid point to terrain point, arrows x%g\n"
                 "(scan 26-35 degrees, sensor to the west; shift %.2f-%.2f km)"
                 % (EXAGGERATION, shift_km.min(), shift_km.max()), fontsize=10)
    fig.tight_layout()
    fig.savefig(os.path.join(ROOT, "docs", "terrain.png"), dpi=90)
    print("shift, km: min %.3f median %.3f max %.3f over %d points"
          % (shift_km.min(), np.median(shift_km), shift_km.max(), ok.sum()))


if __name__ == "__main__":
    main()
