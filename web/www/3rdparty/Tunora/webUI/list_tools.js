// The buttons above a list of songs: play it from the top, play it
// shuffled, and the rest (play next, add to queue, add to playlist).

import { h, glyph, iconButton } from './dom.js';

// `songs()` answers (or promises) the ids of the whole list's songs.
export function listTools({ queue, player, menu }, heading, songs) {
  const play = async () => {
    const ids = await songs();
    player.setShuffle(false);
    await queue.playList(ids, 0);
  };
  const shuffle = async () => {
    const ids = await songs();
    player.setShuffle(true);
    await queue.playList(ids, Math.floor(Math.random() * ids.length));
  };
  const more = iconButton('more', `More for ${heading()}`,
    async () => menu.open(heading(), await songs(), null, { keep: true }), 'secondary-icon');
  more.id = 'list-more';
  return h('div', { class: 'list-tools', hidden: true },
    h('button', { type: 'button', class: 'primary', id: 'play-all', onclick: play }, glyph('play'), 'Play'),
    h('button', { type: 'button', class: 'secondary', id: 'shuffle-all', onclick: shuffle }, glyph('shuffle'), 'Shuffle'),
    more);
}
