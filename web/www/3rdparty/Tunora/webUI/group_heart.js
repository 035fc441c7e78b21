// The heart of an album or an artist screen. It is the same mark an app's
// star sets, so it is read from the server each time the screen opens.

import { h, glyph } from './dom.js';

/** kind is 'album' or 'artist'; value is browse.cgi's value of it. */
export function groupHeart(api, kind, value, label, fail) {
  const button = h('button', { type: 'button', class: 'icon-button group-heart', id: 'group-heart', disabled: true });
  let starred = false;
  const draw = () => {
    button.replaceChildren(glyph(starred ? 'heartFilled' : 'heart'));
    button.setAttribute('aria-pressed', String(starred));
    button.setAttribute('aria-label', `Favourite ${kind}: “${label}”`);
  };
  draw();
  api.groupMarks(kind, value).then((answer) => {
    starred = Boolean(answer.starred);
    button.disabled = false;
    draw();
  }, () => {
    // An album or artist the server does not know (an old link): nothing to mark.
    button.hidden = true;
  });
  button.addEventListener('click', async () => {
    button.disabled = true;
    try {
      starred = Boolean((await api.setGroupStar(kind, value, !starred)).starred);
      draw();
    } catch (error) {
      fail(error);
    } finally {
      button.disabled = false;
    }
  });
  return button;
}
