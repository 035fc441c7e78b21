// Talks to the CGI programs beside this page. Every answer is JSON; a failure
// comes back as an ApiError carrying the HTTP status and the server's text.
// The session cookie has no Path, so the browser keeps it for the login
// program's folder only: every program lives in that one folder.

const FOLDER = '/3rdparty/Tunora/webUI/';

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// A fetch that never got an answer (no network, server down) fails with
// the browser's own words; say it the way a person on a phone would.
async function send(url, options) {
  try {
    return await fetch(url, { credentials: 'same-origin', cache: 'no-store', ...options });
  } catch (error) {
    // A request the page itself called off is no failure to report.
    if (error.name === 'AbortError') throw error;
    throw new ApiError(0, 'The music server cannot be reached. Check the connection and try again.');
  }
}

async function answer(response) {
  let body = null;
  try {
    body = await response.json();
  } catch {
    // A proxy error page or an empty body: the status still tells.
  }
  if (!response.ok) {
    const text = body && typeof body.error === 'string' ? body.error : `The server answered ${response.status}.`;
    throw new ApiError(response.status, text);
  }
  if (body === null) throw new ApiError(response.status, 'The server sent an answer the page cannot read.');
  return body;
}

async function get(program, params = {}, signal = undefined) {
  const query = new URLSearchParams(params).toString();
  return answer(await send(FOLDER + (query ? `${program}?${query}` : program), { signal }));
}

// A same-origin fetch sends Origin and Sec-Fetch-Site itself, which is what
// the programs check before they change anything.
// `keepalive` lets a request sent as the page goes away still reach the server.
async function post(program, fields = {}, keepalive = false) {
  return answer(await send(FOLDER + program, { method: 'POST', body: new URLSearchParams(fields), keepalive }));
}

export const login = (user, password) => post('login.cgi', { user, password });
export const session = () => get('session.cgi');
export const logout = () => post('logout.cgi');
export const menu = (name) => get('menu.cgi', { menu: name });

export function browse(by, value, offset = 0, limit = 50) {
  const params = { by, offset: String(offset), limit: String(limit) };
  if (value !== null && value !== undefined) params.value = value;
  return get('browse.cgi', params);
}

// The programs take the id list in the phone's own form.
export const ID_SEPARATOR = '_VANOSPTR_';
export const queue = (ids) => post('queue.cgi', { ids: ids.join(ID_SEPARATOR) });

// Songs, albums and artists whose words hold the text; `signal` calls off
// an answer that typing has made stale.
export const search = (text, signal, limit = 20) => get('search.cgi', { q: text, limit: String(limit) }, signal);

// A playlist is named by the opaque value its browse row carries.
export const createPlaylist = (name, shared) => post('playlist.cgi', { name, shared: shared ? '1' : '0' });
export const playlistAdd = (playlist, ids) => post('playlist.cgi', { playlist, add: ids.join(ID_SEPARATOR) });
export const playlistRemove = (playlist, index) => post('playlist.cgi', { playlist, remove: String(index) });
export const playlistMove = (playlist, from, to) =>
  post('playlist.cgi', { playlist, move: String(from), to: String(to) });
export const playlistRename = (playlist, name) => post('playlist.cgi', { playlist, rename: name });
export const playlistDelete = (playlist) => post('playlist.cgi', { playlist, delete: '1' });

// What a station of the appliance's own radio plays now ("Artist - Title"),
// or '' when it says nothing; stations elsewhere have no such address.
export async function stationTitle(stream) {
  const radio = `${FOLDER}radio/`;
  if (!stream || !stream.startsWith(radio)) return '';
  const mount = stream.slice(radio.length).split('?')[0];
  const response = await send(`${radio}now/${mount}`);
  if (!response.ok) throw new ApiError(response.status, `The server answered ${response.status}.`);
  return (await response.text()).trim().slice(0, 300);
}

// App passwords, for music apps that speak the Subsonic API: made on the
// page, each shown once; the list holds no secrets.
export const appPasswords = () => get('app_passwords.cgi');
export const createAppPassword = (name) => post('app_passwords.cgi', { name });
export const revokeAppPassword = (id) => post('app_passwords.cgi', { delete: String(id) });

// What each user keeps about songs (listening.cgi): favourites, ratings,
// plays, and the lists made of them.
export const listening = (list, offset = 0, limit = 50) =>
  get('listening.cgi', { list, offset: String(offset), limit: String(limit) });
export const songMarks = (id) => get('listening.cgi', { id });
export const setStar = (id, on) => post('listening.cgi', { id, star: on ? '1' : '0' });
export const setRating = (id, rating) => post('listening.cgi', { id, rating: String(rating) });
export const scrobble = (id, what) => post('listening.cgi', { id, scrobble: what });
// Albums (browse.cgi's value) and artists: kind is 'album' or 'artist'.
export const groupMarks = (kind, value) => get('listening.cgi', { [kind]: value });
export const setGroupStar = (kind, value, on) => post('listening.cgi', { [kind]: value, star: on ? '1' : '0' });
export const starredGroups = (kind, offset = 0, limit = 50) =>
  get('listening.cgi', { list: 'favourites', kind, offset: String(offset), limit: String(limit) });

// The queue kept on the server for every device, the apps' too: ids, the
// current one and the position in it in milliseconds ("changed" 0: none).
export const savedQueue = () => get('listening.cgi', { queue: '1' });
export const saveQueue = (ids, current, positionMs, keepalive = false) =>
  post('listening.cgi', { queue: ids.join(ID_SEPARATOR), current, position: String(positionMs) }, keepalive);

// A song's lyrics, line by line, each with its start in milliseconds when synced.
export const lyrics = (id) => get('lyrics.cgi', { id });
