#!/usr/bin/python3
"""Writes the scanner tests' music folder: one short tone encoded in each
format the scanner reads, tagged with mutagen the ways real libraries are.

make_music.py FOLDER"""
import os
import subprocess
import sys

from mutagen.flac import FLAC, Picture
from mutagen.id3 import (APIC, ID3, SYLT, TALB, TCMP, TCOM, TCON, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK, TXXX, USLT,
                         Encoding)
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis

PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082")


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def encode(wav, out):
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if out.endswith(".mp3"):
        run("lame", "--quiet", "-b", "128", wav, out)
    elif out.endswith(".flac"):
        run("flac", "--silent", "-f", "-o", out, wav)
    elif out.endswith(".ogg"):
        run("oggenc", "--quiet", "-o", out, wav)
    elif out.endswith(".opus"):
        run("opusenc", "--quiet", wav, out)
    elif out.endswith(".alac.m4a"):
        run("ffmpeg", "-loglevel", "quiet", "-y", "-i", wav, "-c:a", "alac", "-movflags", "+faststart", out)
    else:
        run("ffmpeg", "-loglevel", "quiet", "-y", "-i", wav, "-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart", out)
    return out


def main(top):
    wav = os.path.join(top, "tone.wav.tmp")
    os.makedirs(top, exist_ok=True)
    run("ffmpeg", "-loglevel", "quiet", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2",
        "-ar", "44100", "-f", "wav", wav)

    # Disc 1 of a two-disc album, as MP3 with ID3v2.4.
    mp3 = encode(wav, os.path.join(top, "Artist A/Album One/01 - Song.mp3"))
    tags = ID3()
    tags.add(TIT2(encoding=Encoding.UTF8, text="First Song"))
    tags.add(TPE1(encoding=Encoding.UTF8, text="Singer"))
    tags.add(TPE2(encoding=Encoding.UTF8, text="Artist A"))
    tags.add(TALB(encoding=Encoding.UTF8, text="Album One"))
    tags.add(TRCK(encoding=Encoding.UTF8, text="1/10"))
    tags.add(TPOS(encoding=Encoding.UTF8, text="1/2"))
    tags.add(TDRC(encoding=Encoding.UTF8, text="2001-05-03"))
    tags.add(TCON(encoding=Encoding.UTF8, text=["Rock", "Pop"]))
    tags.add(TCOM(encoding=Encoding.UTF8, text="Writer"))
    tags.add(USLT(encoding=Encoding.UTF8, lang="eng", desc="", text="line one\nline two"))
    tags.add(TXXX(encoding=Encoding.UTF8, desc="REPLAYGAIN_TRACK_GAIN", text="-6.50 dB"))
    tags.add(TXXX(encoding=Encoding.UTF8, desc="REPLAYGAIN_TRACK_PEAK", text="0.988"))
    tags.add(APIC(encoding=Encoding.UTF8, mime="image/png", type=3, desc="", data=PNG))
    tags.save(mp3)
    with open(os.path.join(top, "Artist A/Album One/Cover.JPG"), "wb") as picture:
        picture.write(PNG)

    # Disc 2 of the same album, as FLAC with Vorbis comments.
    flac = FLAC(encode(wav, os.path.join(top, "Artist A/Album One/CD2/01 - Second Disc.flac")))
    flac.update({"TITLE": "Second Disc", "ARTIST": "Singer", "ALBUMARTIST": "Artist A", "ALBUM": "Album One",
                 "TRACKNUMBER": "1", "TRACKTOTAL": "4", "DISCNUMBER": "2", "DISCTOTAL": "2", "DATE": "2001",
                 "LYRICS": "flac words", "REPLAYGAIN_ALBUM_GAIN": "-7.25 dB", "REPLAYGAIN_ALBUM_PEAK": "1.0"})
    flac["GENRE"] = ["Jazz", "Blues"]
    picture = Picture()
    picture.type, picture.mime, picture.data = 3, "image/png", PNG
    flac.add_picture(picture)
    flac.save()

    # A compilation in M4A, AAC and ALAC, with iTunes' free-form ReplayGain.
    for name, codec in (("01 - Comp AAC.m4a", "aac"), ("02 - Comp ALAC.alac.m4a", "alac")):
        m4a = MP4(encode(wav, os.path.join(top, "Various/Comp", name)))
        m4a["\xa9nam"] = ["Comp " + codec]
        m4a["\xa9ART"] = ["Guest " + codec]
        m4a["\xa9alb"] = ["Hits"]
        m4a["cpil"] = True
        m4a["trkn"] = [(2, 9)]
        m4a["disk"] = [(1, 1)]
        m4a["\xa9lyr"] = ["mp4 words"]
        m4a["----:com.apple.iTunes:replaygain_track_gain"] = [MP4FreeForm(b"-3.00 dB")]
        m4a["covr"] = [MP4Cover(PNG, imageformat=MP4Cover.FORMAT_PNG)]
        m4a.save()

    # Ogg Vorbis, a compilation by its comment, its title decomposed (NFD).
    ogg = OggVorbis(encode(wav, os.path.join(top, "Vorbis/song.ogg")))
    ogg.update({"TITLE": "Cafe\u0301", "ARTIST": "Ogg Artist", "ALBUM": "Ogg Album", "COMPILATION": "1",
                "TRACKNUMBER": "4/5"})
    ogg.save()

    # Opus with its R128 gain.
    opus = OggOpus(encode(wav, os.path.join(top, "Opus/song.opus")))
    opus.update({"TITLE": "Opus Song", "ARTIST": "Opus Artist", "ALBUM": "Opus Album", "R128_TRACK_GAIN": "-2560"})
    opus.save()

    # Synchronised lyrics alone (times in milliseconds).
    sylt = encode(wav, os.path.join(top, "Lyrics/synced.mp3"))
    tags = ID3()
    tags.add(TIT2(encoding=Encoding.UTF8, text="Synced"))
    tags.add(SYLT(encoding=Encoding.UTF8, lang="eng", format=2, type=1, text=[("first", 1000), ("second", 61500)]))
    tags.add(TCMP(encoding=Encoding.UTF8, text="1"))
    tags.save(sylt)

    # No tags at all: the names come from the path; one of them decomposed.
    encode(wav, os.path.join(top, "Untagged Artist/Untagged Album/03 - Plain Title.mp3"))
    encode(wav, os.path.join(top, "Untagged Artist/Untagged Album/04 - Cafe\u0301.mp3"))
    os.remove(wav)


if __name__ == "__main__":
    main(sys.argv[1])
