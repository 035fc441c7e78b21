// What the programs refuse, asked directly over HTTP: a forged cookie,
// another user's personal song, path tricks in every parameter, and POSTs
// from another origin. Every refusal is a JSON error and changes nothing.
const { test, expect } = require('@playwright/test');
const { demoUser, findFiles } = require('./support/appliance');

const API = '/3rdparty/Tunora/webUI/';

async function client(playwright, baseURL, headers = {}) {
  return playwright.request.newContext({ baseURL, extraHTTPHeaders: { Origin: new URL(baseURL).origin, ...headers } });
}

async function loggedIn(playwright, baseURL, user) {
  const http = await client(playwright, baseURL);
  const answer = await http.post(`${API}login.cgi`, { form: { user: user.user, password: user.password } });
  expect(answer.status(), `login of ${user.user}`).toBe(200);
  return http;
}

// Describes how an answer misses the refusal wanted, or answers null.
async function refusalProblem(answer, wanted, { statuses = wanted } = {}) {
  if (!statuses.includes(answer.status())) return `status ${answer.status()}, wanted ${statuses.join(' or ')}`;
  if (!/^application\/json/.test(answer.headers()['content-type'] || '')) return 'not a JSON answer';
  const body = await answer.json().catch(() => ({}));
  return typeof body.error === 'string' && body.error ? null : 'no error text';
}

async function expectRefused(answer, statuses, what, options) {
  expect(await refusalProblem(answer, statuses, options), what).toBeNull();
}

// Runs a table of requests and lists every one that was not refused as wanted.
async function unrefused(http, cases, statuses) {
  const misses = [];
  for (const request of cases) {
    const problem = await refusalProblem(await send(http, request), statuses, request[3]);
    if (problem) misses.push(`${request[0]} ${request[1]} ${request[2] ? JSON.stringify(request[2]) : ''}: ${problem}`);
  }
  return misses;
}

// Each program, as a request: method, path, and form fields for a POST.
const PROGRAMS = [
  ['GET', 'session.cgi'],
  ['GET', 'menu.cgi?menu=root'],
  ['GET', 'browse.cgi?by=musiclib_music_all'],
  ['GET', 'search.cgi?q=tram'],
  ['POST', 'queue.cgi', { ids: '1' }],
  ['GET', 'stream.cgi?id=1'],
  ['GET', 'getcover.cgi/ebdart/1.jpg'],
  ['POST', 'playlist.cgi', { name: 'Forged', shared: '0' }],
  ['POST', 'logout.cgi'],
];

function send(http, [method, path, form]) {
  return method === 'GET' ? http.get(API + path) : http.post(API + path, { form: form || {} });
}

test('without a live session every program answers 401', async ({ playwright, baseURL }) => {
  const cases = [
    ['no cookie', {}],
    ['a forged id', { Cookie: 'id=F0rged.Id.01' }],
    ['an id with a record separator', { Cookie: 'id=a:b' }],
  ];
  for (const [what, headers] of cases) {
    const http = await client(playwright, baseURL, headers);
    expect(await unrefused(http, PROGRAMS, [401]), what).toEqual([]);
    await http.dispose();
  }
  expect(findFiles('Forged.m3u')).toEqual([]);
});

test("a user cannot reach another user's personal library", async ({ playwright, baseURL }) => {
  const bob = await loggedIn(playwright, baseURL, demoUser({ personal: false }));
  const cases = ['1', '2'].flatMap((number) => [
    ['POST', 'queue.cgi', { ids: `PersonalLibrary_${number}` }],
    ['GET', `stream.cgi?id=PersonalLibrary_${number}`],
    ['GET', `getcover.cgi/ebdart/${number}.jpg?library=personal`],
  ]);
  // Not in his music: 400 for the queue, 404 (not available) for the media.
  expect(await unrefused(bob, cases, [400, 401, 404])).toEqual([]);
  await bob.dispose();
});

test('path tricks in any parameter get 400 and create nothing', async ({ playwright, baseURL }) => {
  const alice = await loggedIn(playwright, baseURL, demoUser({ personal: true }));
  const tricks = [
    ['GET', 'stream.cgi?id=..%2F..%2F..%2Fetc%2Fpasswd'],
    ['GET', 'stream.cgi?id=%2Fetc%2Fpasswd'],
    ['GET', 'stream.cgi?id=1%00.mp3'],
    ['GET', 'stream.cgi?id=PersonalLibrary_..%2F1'],
    ['GET', 'stream.cgi?id=1&t=..%2F10'],
    ['GET', 'menu.cgi?menu=..%2F..%2Fetc%2Fpasswd'],
    ['GET', 'browse.cgi?by=..%2F..%2Fetc'],
    ['GET', 'browse.cgi?by=musiclib_music_file&value=..%2F..%2F..%2F..%2Fetc'],
    ['GET', 'browse.cgi?by=musiclib_music_all&offset=..%2F1'],
    ['GET', 'browse.cgi?by=musiclib_music_all&limit=..%2F1'],
    ['GET', 'search.cgi?q=tram&limit=..%2F1'],
    // The web server resolves dot segments in the path itself: what is left
    // names nothing (404), or no number where the cover's number goes (400).
    ['GET', 'getcover.cgi/ebdart/..%2F..%2F..%2Fetc%2Fpasswd.jpg', null, { statuses: [400, 404] }],
    ['GET', 'getcover.cgi/ebdart/%2Fetc%2Fpasswd.jpg', null, { statuses: [400, 404] }],
    ['GET', 'getcover.cgi/ebdart/..%252F..%252Fetc%252Fpasswd.jpg', null, { statuses: [400, 404] }],
    ['GET', 'getcover.cgi/ebdart/x.jpg'],
    ['POST', 'queue.cgi', { ids: '../../../etc/passwd' }],
    ['POST', 'queue.cgi', { ids: '1_VANOSPTR_/etc/passwd' }],
    ['POST', 'playlist.cgi', { name: '../../../../tmp/escaped', shared: '0' }],
    ['POST', 'playlist.cgi', { name: 'sub/escaped', shared: '1' }],
    ['POST', 'playlist.cgi', { name: '..', shared: '0' }],
    ['POST', 'playlist.cgi', { name: 'Mix', shared: '../1' }],
    // A user name names an account, never a file: this one names none, and gets the wrong-password answer.
    ['POST', 'login.cgi', { user: '../../../etc/passwd', password: 'x' }, { statuses: [400, 401] }],
  ];
  expect(await unrefused(alice, tricks, [400])).toEqual([]);
  expect(findFiles('escaped.m3u')).toEqual([]);
  expect(findFiles('...m3u')).toEqual([]);
  // The session survived all of it.
  expect((await alice.get(`${API}session.cgi`)).status()).toBe(200);
  await alice.dispose();
});

test('a POST from another origin is refused before it does anything', async ({ playwright, baseURL }) => {
  const alice = await loggedIn(playwright, baseURL, demoUser({ personal: true }));
  const cases = [
    ['a foreign Origin', { Origin: 'http://attacker.invalid' }],
    ['a cross-site fetch', { Origin: '', 'Sec-Fetch-Site': 'cross-site' }],
  ];
  for (const [what, headers] of cases) {
    const answer = await alice.post(`${API}playlist.cgi`, { headers, form: { name: 'Cross site', shared: '0' } });
    await expectRefused(answer, [403], what);
    const logout = await alice.post(`${API}logout.cgi`, { headers });
    await expectRefused(logout, [403], `${what}, logout`);
  }
  expect(findFiles('Cross site.m3u')).toEqual([]);
  expect((await alice.get(`${API}session.cgi`)).status()).toBe(200);
  await alice.dispose();
});
