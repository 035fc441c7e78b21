// Builds elements from plain data. Text from the server only ever becomes
// text nodes or attribute values, never markup.

const SVG_NS = 'http://www.w3.org/2000/svg';

export function h(tag, attributes = {}, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === null || value === undefined || value === false) continue;
    if (name.startsWith('on') && typeof value === 'function') {
      element.addEventListener(name.slice(2), value);
    } else if (name === 'dataset') {
      Object.assign(element.dataset, value);
    } else {
      element.setAttribute(name, value === true ? '' : String(value));
    }
  }
  append(element, children);
  return element;
}

function append(parent, children) {
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    parent.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
}

// Glyphs for the page's own controls, drawn on a 24-unit grid.
const GLYPHS = {
  back: 'M15 5l-7 7 7 7',
  chevron: 'M9 5l7 7-7 7',
  play: 'M8 5.5v13l10.5-6.5z',
  pause: 'M7.5 5h3v14h-3zM13.5 5h3v14h-3z',
  next: 'M6 6l8.5 6L6 18zM16.5 6h2.5v12h-2.5z',
  previous: 'M18 6l-8.5 6L18 18zM7.5 6H5v12h2.5z',
  plus: 'M12 5v14M5 12h14',
  close: 'M6 6l12 12M18 6L6 18',
  queue: 'M4 6h12M4 11h12M4 16h8M17 14v6M14 17h6',
  more: 'M5 12h.01M12 12h.01M19 12h.01',
  shuffle: 'M4 7h3c5 0 5 10 10 10h3M4 17h3c5 0 5-10 10-10h3M17 4l3 3-3 3M17 14l3 3-3 3',
  repeat: 'M4 11V9a2 2 0 0 1 2-2h13l-3-3M20 13v2a2 2 0 0 1-2 2H5l3 3',
  repeatOne: 'M4 11V9a2 2 0 0 1 2-2h13l-3-3M20 13v2a2 2 0 0 1-2 2H5l3 3M11 10.5l1.5-1v5',
  up: 'M12 19V5M6 11l6-6 6 6',
  down: 'M12 5v14M6 13l6 6 6-6',
  grip: 'M9 6h.01M15 6h.01M9 12h.01M15 12h.01M9 18h.01M15 18h.01',
  search: 'M10.5 17a6.5 6.5 0 1 0 0-13 6.5 6.5 0 0 0 0 13zM15.5 15.5L20 20',
  list: 'M8 6h12M8 12h12M8 18h12M4 6h.01M4 12h.01M4 18h.01',
  trash: 'M5 7h14M10 7V5h4v2M7 7l1 12h8l1-12',
  edit: 'M4 20h4L19 9l-4-4L4 16zM13 7l4 4',
  key: 'M14.5 13a4.5 4.5 0 1 0-4.2-2.9L4 16.4V20h3.6v-2.2h2.2v-2.2l2-2A4.5 4.5 0 0 0 14.5 13zM16 8h.01',
  gear: 'M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM12 3v3M12 18v3M3 12h3M18 12h3M5.6 5.6l2.1 2.1M16.3 16.3l2.1 2.1M5.6 18.4l2.1-2.1M16.3 7.7l2.1-2.1',
  star: 'M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.8z',
  heart: 'M12 20s-7-4.4-7-10a4 4 0 0 1 7-2.6A4 4 0 0 1 19 10c0 5.6-7 10-7 10z',
  heartFilled: 'M12 20s-7-4.4-7-10a4 4 0 0 1 7-2.6A4 4 0 0 1 19 10c0 5.6-7 10-7 10z',
  lyrics: 'M4 6h16M4 10h16M4 14h10M17 14v5a2 2 0 1 1-2-2h2',
  clock: 'M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM12 7v5l3 2',
  chart: 'M5 20V10M12 20V4M19 20v-7',
  moon: 'M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z',
};
// Dots are drawn as round caps of a zero-length line, so they need a wider pen.
const WIDE = new Set(['more', 'grip']);
const FILLED = new Set(['play', 'pause', 'next', 'previous', 'heartFilled']);

export function glyph(name) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  svg.classList.add('glyph');
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', GLYPHS[name]);
  if (FILLED.has(name)) {
    path.setAttribute('fill', 'currentColor');
  } else {
    path.setAttribute('fill', 'none');
    path.setAttribute('stroke', 'currentColor');
    path.setAttribute('stroke-width', WIDE.has(name) ? '3' : '2');
    path.setAttribute('stroke-linecap', 'round');
    path.setAttribute('stroke-linejoin', 'round');
  }
  svg.append(path);
  return svg;
}

export function iconButton(name, label, onclick, extraClass = '') {
  return h('button', { type: 'button', class: `icon-button ${extraClass}`.trim(), 'aria-label': label, onclick },
           glyph(name));
}

export function formatTime(seconds) {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00';
  const whole = Math.floor(seconds);
  const minutes = Math.floor(whole / 60);
  const rest = String(whole % 60).padStart(2, '0');
  if (minutes < 60) return `${minutes}:${rest}`;
  return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')}:${rest}`;
}

// A short note at the bottom. With an action (an undo), it stays longer and
// takes taps while it shows.
let toastTimer = 0;
export function toast(message, action = null) {
  const box = document.getElementById('toast');
  box.replaceChildren(h('span', {}, message));
  if (action) {
    box.append(h('button', { type: 'button', class: 'toast-action', onclick: () => {
      box.classList.remove('shown');
      action.run();
    } }, action.label));
  }
  box.classList.toggle('with-action', Boolean(action));
  box.classList.add('shown');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => box.classList.remove('shown'), action ? 6000 : 2600);
}

// Assistive technology hears a change without focus moving to it.
export function announce(message) {
  const region = document.getElementById('announcer');
  region.textContent = '';
  setTimeout(() => { region.textContent = message; }, 50);
}

// A list that could not load says why in its status line; when the server
// was out of reach (no answer at all), a button asks again, so a phone back
// on the network need not reload the page and lose its place.
export function loadFailed(status, error, retry) {
  status.replaceChildren(error.message || 'Something went wrong.');
  if (error.status !== 0) return;
  status.append(h('button', {
    type: 'button', class: 'secondary retry', onclick: () => {
      status.textContent = 'Loading…';
      retry();
    },
  }, 'Try again'));
}
