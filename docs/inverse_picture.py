"""Draws docs/inverse.png: a swath variable on its scan lines and samples, and the same variable
resampled onto a longitude/latitude grid through the resampling index (examples/resample_swath.py),
with the statuses of the grid's pixels.

Run from the repository root after a build:
    PYTHONPATH=build/python /usr/bin/python3 docs/inverse_picture.py
Needs python3-matplotlib and python3-scipy.
"""

import os
import runpy

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE = runpy.run_path(os.path.join(ROOT, "examples", "resample_swath.py"))
STATUS_NAMES = ["found", "outside the lines", "outside the scan", "hidden", "no convergence"]


def main():
    swath = EXAMPLE["granule"]()
    data, (grid_lon, grid_lat), index, image = EXAMPLE["resample"](swath, size=600)
    extent = [grid_lon.min(), grid_lon.max(), grid_lat.min(), grid_lat.max()]
    fig, axes = plt.subplots(1, 3, figsize=(15, 5.2), layout="constrained")
    shown = axes[0].imshow(data, cmap="RdBu_r", aspect="auto", vmin=-1, vmax=1)
    axes[0].set_title("on the swath: 2030 lines x 1354 samples")
    axes[0].set_xlabel("sample")
    axes[0].set_ylabel("scan line")
    axes[1].imshow(image, cmap="RdBu_r", extent=extent, aspect="auto", vmin=-1, vmax=1)
    axes[1].set_title("resampled: a 600 x 600 lon/lat grid")
    axes[1].set_xlabel("longitude, degrees east")
    axes[1].set_ylabel("latitude, degrees north")
    colours = plt.get_cmap("tab10", 5)
    axes[2].imshow(index.status, cmap=colours, extent=extent, aspect="auto", vmin=-0.5,
                   vmax=4.5, interpolation="nearest")
    axes[2].set_title("status of each grid pixel")
    axes[2].set_xlabel("longitude, degrees east")
    handles = [plt.Rectangle((0, 0), 1, 1, color=colours(k)) for k in range(3)]
    axes[2].legend(handles, STATUS_NAMES[:3], loc="lower left", fontsize=8)
    fig.colorbar(shown, ax=axes[1], shrink=0.8, label="variable")
    out = os.path.join(ROOT, "docs", "inverse.png")
    fig.savefig(out, dpi=80)
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
