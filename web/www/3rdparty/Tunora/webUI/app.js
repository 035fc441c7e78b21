// The page's shell: who is logged in, which screen shows, the bar at the top
// and the small player at the bottom. Screens are chosen by the address's
// hash, so the phone's back gesture walks back through them.
//
// Each screen is a function of what it uses, handed over here and nowhere
// else: no screen imports the API or reaches for a shared page object. The
// pieces there are to hand over:
//   shell   setTitle, setActions, navigate, notify, fail, expired, logout, loggedIn
//   api     the CGI programs (api.js)
//   player  the queue and the audio element (player.js)
//   queue   what a tap does to the queue: playList, playNext, addToQueue
//   menu    the choices for a song or a list (play next, add to a playlist...)
//   menus, user   the session's menus and who is logged in
//
// @typedef {Object} Screen   what a screen function answers
// @property {string} name          body[data-screen]: for styles and tests
// @property {HTMLElement} element  what shows in <main>
// @property {HTMLElement} [heading]  where focus goes when the screen shows;
//                                    the top bar's title when left out
// @property {function(): void} [leave]  called once when the next screen
//                                    replaces it: drop listeners, ignore late answers

import * as api from './api.js';
import { glyph, toast } from './dom.js';
import { Player } from './player.js';
import { SleepTimer } from './sleep_timer.js';
import { KeptSongs } from './kept_songs.js';
import { bindLockScreen } from './lock_screen.js';
import { followStationTitles } from './station_title.js';
import { keepQueue, restoreQueue } from './saved_queue.js';
import { readSettings } from './settings.js';
import { queueActions } from './queue_actions.js';
import { songMenu } from './song_menu.js';
import { loginScreen } from './views/login.js';
import { homeScreen } from './views/home.js';
import { browseScreen } from './views/browse.js';
import { queueScreen } from './views/queue.js';
import { nowPlayingScreen } from './views/nowplaying.js';
import { playlistScreen } from './views/playlist.js';
import { playlistsScreen } from './views/playlists.js';
import { playlistOpenScreen } from './views/playlist_open.js';
import { miniPlayer } from './views/miniplayer.js';
import { settingsScreen } from './views/settings.js';
import { appPasswordsScreen } from './views/app_passwords.js';
import { listeningScreen } from './views/listening.js';
import { followListening } from './scrobbler.js';

const view = document.getElementById('view');
const title = document.getElementById('title');
const backButton = document.getElementById('back');
const actions = document.getElementById('actions');

const session = { user: null, menus: { root: [], radio: [] }, loginNote: null };
// Whose queue the page keeps: the session's user, or null once it ended.
const queueOwner = () => (session.user ? session.user.user : null);
const LOGGED_IN = 'tunora.loggedIn';
const player = new Player(document.getElementById('audio'));
const sleep = new SleepTimer(player);
const kept = new KeptSongs();
player.isKept = (item) => kept.has(item);
sleep.addEventListener('slept', () => toast('The sleep timer paused the music.'));

const shell = {
  setTitle(text) {
    title.textContent = text;
    document.title = text === 'Tunora' ? 'Tunora' : `${text} · Tunora`;
  },
  setActions(...buttons) {
    actions.replaceChildren(...buttons);
  },
  navigate(hash) {
    if (location.hash === hash) render();
    else location.hash = hash;
  },
  notify: toast,
  // A dead session goes back to the login; answers whether it did.
  expired(error) {
    if (!(error instanceof api.ApiError && error.status === 401)) return false;
    if (!session.user) return true;
    endSession({ text: 'Your session has ended. Please log in again.', error: true });
    return true;
  },
  // Failures without a place on the screen show as a short note.
  fail(error) {
    if (!shell.expired(error)) toast(error.message || 'Something went wrong.');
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
    endSession({ text: 'You are logged out.', error: false });
  },
  async loggedIn(user) {
    session.user = user;
    localStorage.setItem(LOGGED_IN, '1');
    await loadMenus();
    useSettings(user.user);
    useKept(user.user);
    restoreQueue(user.user, player, queueOwner);
    // The login leaves no entry behind to go back to.
    if (!location.hash || location.hash === '#/login') history.replaceState(null, '', '#/');
    render();
  },
};

const queue = queueActions({ api, player, notify: toast, fail: shell.fail });
const menu = songMenu({ api, queue, kept, notify: toast, fail: shell.fail });

// The queue stays stored for the user's next login; the page forgets it.
function endSession(note) {
  session.user = null;
  localStorage.removeItem(LOGGED_IN);
  sleep.cancel();
  useKept(null);
  player.clear();
  player.bitrateCap = 0;
  session.loginNote = note;
  shell.navigate('#/login');
}

// What this user kept on the phone; the service worker is told without
// holding up the start (nothing streams before a tap).
function useKept(user) {
  kept.use(user).catch(() => {
    // No Cache API after all: nothing kept is answered, songs stream as ever.
  });
}

function useSettings(user) {
  player.bitrateCap = readSettings(user).dataSaver;
}

async function loadMenus() {
  const [root, radio] = await Promise.all([api.menu('root'), api.menu('radio')]);
  session.menus = { root: root.items || [], radio: radio.items || [] };
}

const labelParam = (query) => new URLSearchParams(query || '').get('label');

const routes = [
  [/^#\/login$/, () => {
    const note = session.loginNote;
    session.loginNote = null;
    return loginScreen({ shell, api }, { note });
  }],
  [/^#?\/?$/, () => homeScreen({ shell, api, queue, player, menu, menus: session.menus, user: session.user })],
  [/^#\/search(?:\?(.*))?$/, (query) => homeScreen(
    { shell, api, queue, player, menu, menus: session.menus, user: session.user },
    { query: new URLSearchParams(query || '').get('q') || '' })],
  // #/browse/BY, or #/browse/BY/VALUE?label=LABEL for one group of it.
  [/^#\/browse\/([^/?]+)(?:\/([^?]*))?(?:\?(.*))?$/, (by, value, query) => browseScreen(
    { shell, api, queue, player, menu, menus: session.menus },
    { by: decodeURIComponent(by), value: value === undefined ? null : decodeURIComponent(value),
      label: labelParam(query) })],
  [/^#\/queue$/, () => queueScreen({ shell, player })],
  [/^#\/settings$/, () => settingsScreen({ shell, player, kept, user: session.user })],
  [/^#\/app-passwords$/, () => appPasswordsScreen({ shell, api, user: session.user })],
  [/^#\/player$/, () => nowPlayingScreen({ shell, api, player, sleep })],
  [/^#\/listening\/(favourites|recent|most)$/, (list) => listeningScreen({ shell, api, queue, player, menu }, { list })],
  [/^#\/playlist$/, () => playlistScreen({ shell, api })],
  [/^#\/playlists$/, () => playlistsScreen({ shell, api })],
  [/^#\/playlists\/([^?]+)(?:\?(.*))?$/, (value, query) => playlistOpenScreen(
    { shell, api, queue, player, menu }, { value: decodeURIComponent(value), label: labelParam(query) })],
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
// and without a session only the login shows. Focus goes to the new
// screen's heading, so a screen reader starts reading there.
function render() {
  if (leaveScreen) leaveScreen();
  leaveScreen = null;
  if (!session.user && location.hash !== '#/login') history.replaceState(null, '', '#/login');
  if (session.user && location.hash === '#/login') history.replaceState(null, '', '#/');
  shell.setActions();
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
  const heading = screen.heading || title;
  heading.setAttribute('tabindex', '-1');
  heading.focus({ preventScroll: true });
}

backButton.append(glyph('back'));
backButton.addEventListener('click', () => {
  if (visited.length > 1) history.back();
  else shell.navigate('#/');
});

const miniBar = miniPlayer({ player }, document.getElementById('mini-player'));
// A song that will not play may be a session that ended elsewhere (logged
// out, or pushed out by newer logins): then the login shows, as it does
// for every other screen, rather than a broken player.
player.addEventListener('problem', async (event) => {
  if (!session.user) return;
  try {
    await api.session();
  } catch (error) {
    if (shell.expired(error) || !session.user) return;
  }
  toast(event.detail);
});
// The player's state on the page itself, for styles and for tests.
const showState = () => { document.body.dataset.playerState = player.state; };
player.addEventListener('state', showState);
showState();
keepQueue(queueOwner, player);
bindLockScreen(player);
followStationTitles(player, api.stationTitle);
followListening(player, (id, what) => (session.user ? api.scrobble(id, what) : Promise.resolve()));
// Until the session check at the start has answered, a change of address
// only waits: the screen it names shows then (without this, a screen asked
// for meanwhile went to the login, then to the home screen).
let started = false;
window.addEventListener('hashchange', () => { if (started) render(); });

// The session cookie is HttpOnly: the page cannot see it. What it keeps
// instead is a note that this browser logged in and has not logged out
// since (no secret: the session is the cookie), which spares a first request
// that could only fail.
async function start() {
  if (localStorage.getItem(LOGGED_IN) === '1') {
    try {
      session.user = await api.session();
      await loadMenus();
      useSettings(session.user.user);
      useKept(session.user.user);
      restoreQueue(session.user.user, player, queueOwner);
    } catch (error) {
      session.user = null;
      if (error instanceof api.ApiError && error.status === 401) localStorage.removeItem(LOGGED_IN);
      else session.loginNote = { text: error.message, error: true };
    }
  }
  started = true;
  render();
}

start();
