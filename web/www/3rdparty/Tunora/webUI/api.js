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

async function get(program, params = {}) {
  const query = new URLSearchParams(params).toString();
  const response = await fetch(FOLDER + (query ? `${program}?${query}` : program), {
    credentials: 'same-origin',
    cache: 'no-store',
  });
  return answer(response);
}

// A same-origin fetch sends Origin and Sec-Fetch-Site itself, which is what
// the programs check before they change anything.
async function post(program, fields = {}) {
  const response = await fetch(FOLDER + program, {
    method: 'POST',
    credentials: 'same-origin',
    cache: 'no-store',
    body: new URLSearchParams(fields),
  });
  return answer(response);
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

export const createPlaylist = (name, shared) => post('playlist.cgi', { name, shared: shared ? '1' : '0' });

// The library writes web paths without the leading slash, relative to the
// server's root rather than to this page.
export function webPath(path) {
  if (!path) return '';
  return path.startsWith('/') || /^[a-z]+:/i.test(path) ? path : `/${path}`;
}
