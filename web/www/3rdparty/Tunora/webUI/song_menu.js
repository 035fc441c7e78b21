// The choices for one song or a whole list, besides playing it: play it
// next, add it to the queue, a song to the favourites, add it to a playlist
// (a new one too).

import { h } from './dom.js';
import { openSheet } from './action_sheet.js';
import { offlineSupport } from './kept_songs.js';

// The screens of a song's album and artist, as their rows in the library
// open them; null for a name the song's tags leave empty.
function groupScreen(by, name) {
  if (!name) return null;
  return `#/browse/${by}/${encodeURIComponent(name)}?${new URLSearchParams({ label: name })}`;
}
export const albumScreen = (song) => groupScreen('musiclib_music_album', song && song.album);
export const artistScreen = (song) => groupScreen('musiclib_music_aa', song && song.artist);

export function songMenu({ api, queue, kept, notify, fail }) {
  async function keepHere(heading, ids) {
    try {
      notify('Keeping the songs on this phone…');
      const records = (await api.queue(ids)).items || [];
      const count = await kept.keep(heading.replace(/^“|”$/g, ''), records);
      notify(`Kept ${count} ${count === 1 ? 'song' : 'songs'} on this phone`);
    } catch (error) {
      fail(error);
    }
  }

  async function addToPlaylist(playlist, name, ids) {
    try {
      await api.playlistAdd(playlist, ids);
      notify(ids.length === 1 ? `Added to “${name}”` : `Added ${ids.length} songs to “${name}”`);
    } catch (error) {
      fail(error);
    }
  }

  // A name field at the foot of the sheet: a new personal playlist with the songs in it.
  function newPlaylistForm(ids) {
    return (close) => {
      const name = h('input', { type: 'text', id: 'sheet-playlist-name', maxlength: 200, autocomplete: 'off',
                                placeholder: 'New playlist', 'aria-label': 'New playlist name' });
      const onsubmit = async (event) => {
        event.preventDefault();
        const wanted = name.value.trim();
        if (!wanted) {
          name.focus();
          return;
        }
        close();
        try {
          const created = await api.createPlaylist(wanted, false);
          await addToPlaylist(created.playlist, created.name, ids);
        } catch (error) {
          fail(error);
        }
      };
      return h('form', { class: 'sheet-form', onsubmit }, name,
        h('button', { type: 'submit', class: 'primary' }, 'Create'));
    };
  }

  async function addToFavourites(id) {
    try {
      await api.setStar(id, true);
      notify('Added to your favourites');
    } catch (error) {
      fail(error);
    }
  }

  async function choosePlaylist(ids) {
    let answer;
    try {
      answer = await api.browse('playlists', null, 0, 200);
    } catch (error) {
      fail(error);
      return;
    }
    const choices = (answer.items || []).map((item) => ({
      label: item.shared ? `${item.label} (shared)` : item.label,
      run: () => addToPlaylist(item.value, item.label, ids),
    }));
    await openSheet('Add to playlist', choices, { extra: newPlaylistForm(ids) });
  }

  return {
    // `ids` of the songs; `heading` says what they are ("Blue Tram", "12 songs");
    // `song`, for one song, its item, whose album and artist it opens;
    // `keep`: a whole album or playlist, which may be kept on this phone.
    open(heading, ids, song = null, { keep = false } = {}) {
      const songs = ids.filter(Boolean);
      const choices = [
        { label: 'Play next', run: () => queue.playNext(songs) },
        { label: 'Add to queue', run: () => queue.addToQueue(songs) },
      ];
      // Stations are no playlist entries, nor favourites.
      if (songs.every((id) => !id.startsWith('inetradio_'))) {
        if (songs.length === 1) choices.push({ label: 'Add to favourites', run: () => addToFavourites(songs[0]) });
        choices.push({ label: 'Add to playlist…', run: () => choosePlaylist(songs) });
        if (keep && offlineSupport().ok) choices.push({ label: 'Keep on this phone', run: () => keepHere(heading, songs) });
      }
      for (const [label, screen] of [['Go to album', albumScreen(song)], ['Go to artist', artistScreen(song)]]) {
        if (screen) choices.push({ label, run: () => { location.hash = screen; } });
      }
      return openSheet(heading, choices);
    },
  };
}
