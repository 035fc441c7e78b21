#!/usr/bin/python3
"""The scan benchmark's music: COUNT tagged MP3s in FOLDER, one short song
encoded by lame once and copied with tags of its own (ten songs an album,
ten albums an artist).

make_mp3s.py COUNT FOLDER"""
import os
import subprocess
import sys
import tempfile

from mutagen.id3 import ID3, TALB, TCON, TDRC, TIT2, TPE1, TPE2, TRCK, Encoding


def main(count, top):
    with tempfile.TemporaryDirectory() as work:
        wav, mp3 = os.path.join(work, "tone.wav"), os.path.join(work, "tone.mp3")
        subprocess.run(["ffmpeg", "-loglevel", "quiet", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                        "-ac", "2", "-ar", "44100", wav], check=True)
        subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], check=True)
        with open(mp3, "rb") as song:
            audio = song.read()
    for i in range(count):
        artist, album, track = i // 100, i // 10 % 10, i % 10 + 1
        folder = os.path.join(top, "Artist %04d" % artist, "Album %d" % album)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "%02d - Song %d.mp3" % (track, i))
        with open(path, "wb") as song:
            song.write(audio)
        tags = ID3()
        tags.add(TIT2(encoding=Encoding.UTF8, text="Song %d" % i))
        tags.add(TPE1(encoding=Encoding.UTF8, text="Artist %04d" % artist))
        tags.add(TPE2(encoding=Encoding.UTF8, text="Artist %04d" % artist))
        tags.add(TALB(encoding=Encoding.UTF8, text="Album %d of %04d" % (album, artist)))
        tags.add(TRCK(encoding=Encoding.UTF8, text="%d/10" % track))
        tags.add(TDRC(encoding=Encoding.UTF8, text=str(1970 + artist % 50)))
        tags.add(TCON(encoding=Encoding.UTF8, text=["Genre %d" % (i % 7)]))
        tags.save(path)


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
