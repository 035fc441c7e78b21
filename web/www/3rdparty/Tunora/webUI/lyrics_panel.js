// The words of the song that plays, when it has them: a "Lyrics" button
// on the player shows them in place of the cover. Synced lyrics mark the
// line being sung and keep it in view; plain ones just scroll.

import { h, glyph } from './dom.js';

export function lyricsPanel({ api, player }, cover) {
  let shownKey = null;
  let lines = [];
  let synced = false;
  let open = false;
  let lit = -1;
  const text = h('ol', { class: 'lyrics-lines', id: 'lyrics-lines' });
  const panel = h('div', { class: 'lyrics', id: 'lyrics', hidden: true, tabindex: '0', 'aria-label': 'Lyrics' }, text);
  const button = h('button', { type: 'button', class: 'text-button lyrics-button', id: 'lyrics-button',
                               'aria-pressed': 'false', 'aria-controls': 'lyrics', hidden: true },
    glyph('lyrics'), 'Lyrics');

  function show(on) {
    open = on && lines.length > 0;
    panel.hidden = !open;
    cover.hidden = open;
    button.setAttribute('aria-pressed', String(open));
  }

  function markLine() {
    if (!open || !synced) return;
    const ms = player.position * 1000;
    let at = -1;
    lines.forEach((line, index) => { if (line.start !== null && line.start <= ms) at = index; });
    if (at === lit) return;
    if (lit >= 0 && text.children[lit]) text.children[lit].classList.remove('sung');
    lit = at;
    const row = text.children[lit];
    if (row) {
      row.classList.add('sung');
      panel.scrollTop = row.offsetTop - panel.clientHeight / 2 + row.offsetHeight / 2;
    }
  }

  async function follow() {
    const item = player.current;
    if (!item || !item.seekable) {
      shownKey = null;
      lines = [];
      button.hidden = true;
      show(false);
      return;
    }
    if (item.key === shownKey) return;
    shownKey = item.key;
    lines = [];
    lit = -1;
    button.hidden = true;
    text.replaceChildren();
    const wasOpen = open;
    show(false);
    try {
      const answer = await api.lyrics(item.id);
      if (!player.current || player.current.key !== item.key) return;
      lines = (answer.lines || []).filter((line) => line && typeof line.value === 'string');
      synced = Boolean(answer.synced) && lines.some((line) => Number.isFinite(line.start));
      text.replaceChildren(...lines.map((line) => h('li', {}, line.value || '\u00a0')));
      button.hidden = lines.length === 0;
      show(wasOpen);
      markLine();
    } catch {
      // No words this time; the song plays on.
    }
  }

  button.addEventListener('click', () => {
    show(!open);
    markLine();
  });
  player.addEventListener('queue', follow);
  player.addEventListener('time', markLine);
  follow();
  return {
    button,
    panel,
    open: () => open,
    leave() {
      player.removeEventListener('queue', follow);
      player.removeEventListener('time', markLine);
    },
  };
}
