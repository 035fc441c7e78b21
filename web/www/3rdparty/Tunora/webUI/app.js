// The page's shell: who is logged in, which screen shows, the bar at the top
// and the small player at the bottom. Screens are chosen by the address's
// hash, so the phone's back gesture walks back through them.

import * as api from './api.js';
import { glyph, toast } from './dom.js';
import { Player } from './player.js';
import { loginScreen } from './views/login.js';
import { homeScreen } from './views/home.js';
import { browseScreen } from './views/browse.js';
import { queueScreen } from './views/queue.js';
import { nowPlayingScreen } from './views/nowplaying.js';
import { playlistScreen } from './views/playlist.js';
import { miniPlayer } from './views/miniplayer.js';
import { keepQueue, restoreQueue } from './saved_queue.js';

const view = document.getElementById('view');
const title = document.getElementById('title');
const backButton = document.getElementById('back');
const actions = document.getElementById('actions');

const app = {
  api,
  user: null,
  menus: { root: [], radio: [] },
  player: new Player(document.getElementById('audio')),
  navigate(hash) {
    if (location.hash === hash) render();
    else location.hash = hash;
  },
  // Resolves media ids through the server and puts them in the queue.
  async enqueue(ids, { play = false } = {}) {
    try {
      const answer = await api.queue(ids);
      const items = answer.items || [];
      if (!items.length) {
        toast('Nothing to add.');
        return;
      }
      const first = app.player.add(items);
      if (play) app.player.playAt(first);
      else if (items.length === 1) toast(`Added “${items[0].title}” to the queue`);
      else toast(`Added ${items.length} to the queue`);
    } catch (error) {
      app.fail(error);
    }
  },
  // A dead session goes back to the login; answers whether it did.
  expired(error) {
    if (!(error instanceof api.ApiError && error.status === 401)) return false;
    endSession('Your session has ended. Please log in again.');
    return true;
  },
  // Failures without a place on the screen show as a short note.
  fail(error) {
    if (!app.expired(error)) toast(error.message || 'Something went wrong.');
  },
  async logout() {
    try {
      await api.logout();
    } catch (error) {
      if (!(error instanceof api.ApiError && error.status === 401)) {
        toast(error.message);
        return;
      }
    }
    endSession('You are logged out.');
  },
  async loggedIn(user) {
    app.user = user;
    await loadMenus();
    // The login leaves no entry behind to go back to.
    if (!location.hash || location.hash === '#/login') history.replaceState(null, '', '#/');
    render();
  },
  setTitle(text) {
    title.textContent = text;
    document.title = text === 'Tunora' ? 'Tunora' : `${text} · Tunora`;
  },
  setActions(...buttons) {
    actions.replaceChildren(...buttons);
  },
  loginMessage: '',
};

function endSession(message) {
  app.user = null;
  app.player.clear();
  app.loginMessage = message;
  app.navigate('#/login');
}

async function loadMenus() {
  const [root, radio] = await Promise.all([api.menu('root'), api.menu('radio')]);
  app.menus = { root: root.items || [], radio: radio.items || [] };
}

const routes = [
  [/^#\/login$/, () => loginScreen(app)],
  [/^#?\/?$/, () => homeScreen(app)],
  // #/browse/BY, or #/browse/BY/VALUE?label=LABEL for one group of it.
  [/^#\/browse\/([^/?]+)(?:\/([^?]*))?(?:\?(.*))?$/,
    (by, value, query) => browseScreen(app, decodeURIComponent(by),
                                       value === undefined ? null : decodeURIComponent(value),
                                       new URLSearchParams(query || '').get('label'))],
  [/^#\/queue$/, () => queueScreen(app)],
  [/^#\/player$/, () => nowPlayingScreen(app)],
  [/^#\/playlist$/, () => playlistScreen(app)],
];

let leaveScreen = null;

// The hashes this tab went through, so that the back button only walks back
// while the previous entry is one of the page's own screens.
const visited = [];

function noteVisit(hash) {
  if (visited.length > 1 && visited[visited.length - 2] === hash) visited.pop();
  else if (visited[visited.length - 1] !== hash) visited.push(hash);
}

// A hand-edited address with a broken escape names no screen.
function findScreen(hash) {
  for (const [pattern, build] of routes) {
    const match = pattern.exec(hash);
    if (!match) continue;
    try {
      return build(...match.slice(1));
    } catch (error) {
      if (error instanceof URIError) return null;
      throw error;
    }
  }
  return null;
}

// Shows the screen the hash names; an unknown hash shows the home screen,
// and without a session only the login shows.
function render() {
  if (leaveScreen) leaveScreen();
  leaveScreen = null;
  if (!app.user && location.hash !== '#/login') history.replaceState(null, '', '#/login');
  if (app.user && location.hash === '#/login') history.replaceState(null, '', '#/');
  app.setActions();
  let screen = findScreen(location.hash);
  if (!screen) {
    history.replaceState(null, '', '#/');
    screen = findScreen('#/');
  }
  noteVisit(location.hash);
  document.body.dataset.screen = screen.name;
  backButton.hidden = screen.name === 'login' || screen.name === 'home';
  view.replaceChildren(screen.element);
  leaveScreen = screen.leave || null;
  miniBar.update();
  window.scrollTo(0, 0);
}

backButton.append(glyph('back'));
backButton.addEventListener('click', () => {
  if (visited.length > 1) history.back();
  else app.navigate('#/');
});

const miniBar = miniPlayer(app, document.getElementById('mini-player'));
app.player.addEventListener('problem', (event) => toast(event.detail));
// The player's state on the page itself, for styles and for tests.
const showState = () => { document.body.dataset.playerState = app.player.state; };
app.player.addEventListener('state', showState);
showState();
app.player.addEventListener('queue', () => keepQueue(app.user && app.user.user, app.player));
window.addEventListener('hashchange', render);

// The cookie carries no attributes, so the page can see whether it has one
// and spares a request that could only fail.
async function start() {
  if (/(?:^|;\s*)id=/.test(document.cookie)) {
    try {
      app.user = await api.session();
      await loadMenus();
      restoreQueue(app.user.user, app.player);
    } catch (error) {
      app.user = null;
      if (!(error instanceof api.ApiError && error.status === 401)) app.loginMessage = error.message;
    }
  }
  render();
}

start();
