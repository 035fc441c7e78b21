#!/usr/bin/env python3
"""Draws the menu icons, the radio thumbnail and the home-screen icons as
SVG and renders each to the PNG path the menu tables, the radio records and
the web app manifest name, with headless Chromium. The PNGs are committed; run this again after changing a drawing:

    python3 web/icons/render_icons.py [--chromium /usr/bin/chromium]
"""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile

IMAGES = pathlib.Path(__file__).resolve().parent.parent / "www" / "3rdparty" / "Tunora" / "images"

# White line drawings on a 96-unit grid; "fill" marks shapes drawn solid.
FILL = 'fill="#fff"'


def stroke(width=5, color="#fff"):
    return f'fill="none" stroke="{color}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"'


GLYPHS = {
    "audio_default_songs": f"""
        <circle cx="33" cy="66" r="9" {FILL}/><circle cx="63" cy="60" r="9" {FILL}/>
        <path d="M40 66V30l30-6v36" {stroke()}/><path d="M40 38l30-6" {stroke(7)}/>""",
    "icon_folder_96": f"""
        <path d="M20 32a4 4 0 0 1 4-4h16l7 7h25a4 4 0 0 1 4 4v29a4 4 0 0 1-4 4H24a4 4 0 0 1-4-4z" {stroke()}/>
        <path d="M20 44h56" {stroke()}/>""",
    "icon_album_96": f"""
        <circle cx="48" cy="48" r="28" {stroke()}/><circle cx="48" cy="48" r="7" {FILL}/>
        <path d="M48 30a18 18 0 0 1 18 18" {stroke(4)} opacity="0.7"/>""",
    "icon_artist_96": f"""
        <circle cx="48" cy="36" r="13" {stroke()}/>
        <path d="M24 76c0-14 10.5-22 24-22s24 8 24 22" {stroke()}/>""",
    "icon_composer_96": f"""
        <path d="M18 34h44M18 46h44M18 58h44M18 70h34" {stroke(3.5)} opacity="0.75"/>
        <path d="M52 66l20-42 8 4-20 42-10 6z" {stroke(4.5)}/>""",
    "icon_genre_96": f"""
        <path d="M22 26a4 4 0 0 1 4-4h21l27 27a4 4 0 0 1 0 5.7L54.7 74a4 4 0 0 1-5.7 0L22 47z" {stroke()}/>
        <circle cx="36" cy="36" r="5" {FILL}/>""",
    "icon_shuffle_96": f"""
        <path d="M20 34h12c14 0 18 28 32 28h10M20 62h12c14 0 18-28 32-28h10" {stroke()}/>
        <path d="M68 26l8 8-8 8M68 54l8 8-8 8" {stroke()}/>""",
    "icon_recently_added_96": f"""
        <circle cx="46" cy="50" r="25" {stroke()}/><path d="M46 36v14l10 7" {stroke()}/>
        <path d="M72 16v16M64 24h16" {stroke(4.5)}/>""",
    "icon_radio_96": f"""
        <circle cx="48" cy="42" r="6" {FILL}/><path d="M41 80l7-30 7 30M43.5 70h9" {stroke(4.5)}/>
        <path d="M35 29a18 18 0 0 0 0 26M61 29a18 18 0 0 1 0 26" {stroke()}/>
        <path d="M25 19a32 32 0 0 0 0 46M71 19a32 32 0 0 1 0 46" {stroke()} opacity="0.75"/>""",
    "icon_personal_playlist_96": f"""
        <path d="M20 30h40M20 44h40M20 58h24" {stroke()}/>
        <circle cx="66" cy="64" r="14" {FILL}/><path d="M66 57v14M59 64h14" {stroke(4, "COLOR_DARK")}/>""",
    "icon_favorite_96": f"""
        <path d="M48 18l9 19 21 3-15 14.5 3.6 20.5L48 65.2 29.4 75l3.6-20.5L18 40l21-3z"
              fill="#fff" stroke="#fff" stroke-width="3" stroke-linejoin="round"/>""",
}

# One calm gradient per tile, light at the top.
COLORS = {
    "audio_default_songs": ("#4cc3ae", "#2a8a86"),
    "icon_folder_96": ("#e3ab55", "#b97a33"),
    "icon_album_96": ("#8f84ee", "#5d55bd"),
    "icon_artist_96": ("#e38399", "#b4566e"),
    "icon_composer_96": ("#64a7e8", "#3d70b8"),
    "icon_genre_96": ("#84c472", "#4f944c"),
    "icon_shuffle_96": ("#ef9962", "#c1663d"),
    "icon_recently_added_96": ("#55c2da", "#2f88ab"),
    "icon_radio_96": ("#e77b76", "#b34b4b"),
    "icon_personal_playlist_96": ("#7f90ee", "#4f5dba"),
    "icon_favorite_96": ("#eec35a", "#c08f2c"),
}


def tile(name):
    top, bottom = COLORS[name]
    glyph = GLYPHS[name].replace("COLOR_DARK", bottom)
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient></defs>
  <rect width="96" height="96" rx="22" fill="url(#g)"/>{glyph}
</svg>"""


# The cover of every radio station: an old table radio, large enough for the
# player's cover spot.
RADIO_THUMB = f"""<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300" viewBox="0 0 300 300">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#24384a"/><stop offset="1" stop-color="#13202b"/></linearGradient>
    <linearGradient id="body" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#5cc8b4"/><stop offset="1" stop-color="#3a9a8e"/></linearGradient>
  </defs>
  <rect width="300" height="300" fill="url(#bg)"/>
  <path d="M112 98L196 62" fill="none" stroke="#9fb3c4" stroke-width="7" stroke-linecap="round"/>
  <circle cx="198" cy="61" r="8" fill="#9fb3c4"/>
  <rect x="56" y="98" width="188" height="140" rx="24" fill="url(#body)"/>
  <circle cx="112" cy="168" r="40" fill="#163a3a"/>
  <g fill="#5cc8b4" opacity="0.55">
    <circle cx="98" cy="154" r="5"/><circle cx="112" cy="154" r="5"/><circle cx="126" cy="154" r="5"/>
    <circle cx="98" cy="168" r="5"/><circle cx="112" cy="168" r="5"/><circle cx="126" cy="168" r="5"/>
    <circle cx="98" cy="182" r="5"/><circle cx="112" cy="182" r="5"/><circle cx="126" cy="182" r="5"/>
  </g>
  <rect x="168" y="128" width="52" height="30" rx="6" fill="#e9eef3"/>
  <path d="M178 135v16M188 138v10M198 135v16M208 138v10" stroke="#2a3644" stroke-width="3" stroke-linecap="round"/>
  <circle cx="180" cy="196" r="12" fill="#e9eef3"/><circle cx="210" cy="196" r="12" fill="#e9eef3"/>
  <rect x="80" y="238" width="22" height="12" rx="4" fill="#2a8a86"/>
  <rect x="198" y="238" width="22" height="12" rx="4" fill="#2a8a86"/>
</svg>"""


# The home-screen icon: the songs tile's note. Phones round the corners
# themselves, so the square is filled; the maskable one keeps the note
# inside the middle 80 % that every mask shape leaves.
def app_icon(size, maskable=False):
    top, bottom = COLORS["audio_default_songs"]
    scale = 0.8 if maskable else 1.0
    offset = 48 * (1 - scale)
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 96 96">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient></defs>
  <rect width="96" height="96" fill="url(#g)"/>
  <g transform="translate({offset} {offset}) scale({scale})">{GLYPHS["audio_default_songs"]}</g>
</svg>"""


def render(chromium, svg, size, target):
    target.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        source = pathlib.Path(work) / "icon.svg"
        source.write_text(svg)
        subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--disable-background-networking", "--no-first-run", "--disable-infobars",
             f"--user-data-dir={work}/profile",
             "--default-background-color=00000000", f"--window-size={size},{size}",
             f"--screenshot={target}", source.as_uri()],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(target.relative_to(IMAGES.parent.parent.parent))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--chromium", default=os.environ.get("CHROMIUM", "/usr/bin/chromium"))
    args = parser.parse_args()
    for name in GLYPHS:
        render(args.chromium, tile(name), 96, IMAGES / "_1x" / f"{name}.png")
    render(args.chromium, RADIO_THUMB, 300, IMAGES / "iphone" / "thumb_inetradio.png")
    for size in (180, 192, 512):
        render(args.chromium, app_icon(size), size, IMAGES / "app" / f"icon_{size}.png")
    render(args.chromium, app_icon(512, maskable=True), 512, IMAGES / "app" / "icon_maskable_512.png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
