// What an attacker on the phone's network meets, asked over HTTP: the
// headers of every answer, the web server's refusals with their status,
// HEAD on media, a foreign Host (DNS rebinding) and forged client addresses.
const net = require('net');
const { test, expect } = require('@playwright/test');
const { demoUser } = require('./support/appliance');

const API = '/3rdparty/Tunora/webUI/';

async function loggedIn(playwright, baseURL, user) {
  const http = await playwright.request.newContext({ baseURL, extraHTTPHeaders: { Origin: new URL(baseURL).origin } });
  const answer = await http.post(`${API}login.cgi`, { form: { user: user.user, password: user.password } });
  expect(answer.status(), `login of ${user.user}`).toBe(200);
  return http;
}

// Sends raw bytes and answers the status line's code and the body, for
// requests no HTTP client would send.
function rawRequest(baseURL, bytes) {
  const { hostname, port } = new URL(baseURL);
  return new Promise((resolve, reject) => {
    // Written, not ended: a client that half-closes has gone away for the proxy.
    const socket = net.connect(Number(port), hostname, () => socket.write(bytes));
    let answer = '';
    socket.setTimeout(10000, () => socket.destroy(new Error('no answer within 10 s')));
    socket.on('data', (chunk) => { answer += chunk.toString('latin1'); });
    socket.on('error', reject);
    socket.on('close', () => {
      const status = Number((answer.match(/^HTTP\/1\.[01] (\d{3})/) || [])[1]);
      resolve({ status, body: answer.slice(answer.indexOf('\r\n\r\n') + 4) });
    });
  });
}

test('every answer says nosniff, no framing and no referrer', async ({ playwright, baseURL }) => {
  const alice = await loggedIn(playwright, baseURL, demoUser({ personal: true }));
  const paths = [API, `${API}app.js`, `${API}app.css`, '/3rdparty/Tunora/images/_1x/icon_album_96.png',
    `${API}menu.cgi?menu=root`, `${API}session.cgi`, `${API}search.cgi?q=night`, `${API}stream.cgi?id=1`,
    `${API}getcover.cgi/ebdart/1.jpg`, `${API}getcover.cgi/ebdart/1.jpg?size=64`, `${API}no-such-file`,
    `${API}browse.cgi?by=no-such-row`];
  // And the proxy's own answers: a station's stream, and a station asked for without a session.
  const anonymous = await playwright.request.newContext({ baseURL });
  const answers = [];
  for (const path of paths) answers.push([path, alice.get(path)]);
  answers.push([`${API}radio/lantern.mp3 without a session`, anonymous.get(`${API}radio/lantern.mp3`)]);
  answers.push([`${API}radio/no-such-mount`, alice.get(`${API}radio/no-such-mount`)]);
  for (const [path, pending] of answers) {
    const answer = await pending;
    // Each once: two servers on the way may each add their own.
    const names = answer.headersArray().map(({ name }) => name.toLowerCase());
    for (const name of ['x-content-type-options', 'content-security-policy', 'referrer-policy', 'cache-control']) {
      expect(names.filter((seen) => seen === name).length, `${name} of ${path}`).toBeLessThanOrEqual(1);
    }
    const headers = answer.headers();
    expect(headers['x-content-type-options'], path).toBe('nosniff');
    expect(headers['content-security-policy'], path).toContain("frame-ancestors 'none'");
    expect(headers['content-security-policy'], path).not.toContain('unsafe-inline');
    expect(headers['referrer-policy'], path).toBe('same-origin');
  }
  await anonymous.dispose();
  await alice.dispose();
});

test("the web server's refusals keep their status, in JSON", async ({ baseURL }) => {
  const host = new URL(baseURL).host;
  const cases = [
    ['a body over 64 KiB', 413, `POST ${API}login.cgi HTTP/1.1\r\nHost: ${host}\r\nContent-Length: 65537\r\nConnection: close\r\n\r\n${'x'.repeat(65537)}`],
    ['POST without a length', 411, `POST ${API}login.cgi HTTP/1.0\r\nHost: ${host}\r\n\r\n`],
    ['a bad chunk size', 400, `POST ${API}login.cgi HTTP/1.1\r\nHost: ${host}\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\nzz\r\n`],
    ['a bare CR', 400, `GET ${API} HTTP/1.1\rHost: ${host}\r\nConnection: close\r\n\r\n`],
    // lighttpd counts the request line with the headers: 414 or 431, never 404.
    ['a 9 KB address', [414, 431], `GET ${API}${'a'.repeat(9000)} HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`],
    ['a 60 KB cookie', 431, `GET ${API} HTTP/1.1\r\nHost: ${host}\r\nCookie: id=${'c'.repeat(60000)}\r\nConnection: close\r\n\r\n`],
  ];
  for (const [what, status, bytes] of cases) {
    const answer = await rawRequest(baseURL, bytes);
    expect([status].flat(), what).toContain(answer.status);
    expect(JSON.parse(answer.body).error, what).toEqual(expect.any(String));
  }
});

test('HEAD on a song and a cover answers as GET without the body', async ({ playwright, baseURL }) => {
  const alice = await loggedIn(playwright, baseURL, demoUser({ personal: true }));
  for (const path of [`${API}stream.cgi?id=1`, `${API}getcover.cgi/ebdart/1.jpg`]) {
    const get = await alice.get(path);
    const head = await alice.head(path);
    expect(head.status(), path).toBe(200);
    expect(head.headers()['content-length'], path).toBe(get.headers()['content-length']);
    expect(head.headers()['content-type'], path).toBe(get.headers()['content-type']);
    expect((await head.body()).length, path).toBe(0);
  }
  await alice.dispose();
});

test('a foreign Host is refused, with a matching Origin too', async ({ playwright, baseURL }) => {
  const user = demoUser({ personal: false });
  const evil = await playwright.request.newContext({
    baseURL, extraHTTPHeaders: { Host: 'evil.example', Origin: 'http://evil.example' },
  });
  const answer = await evil.post(`${API}login.cgi`, { form: { user: user.user, password: user.password } });
  expect(answer.status()).toBe(421);
  expect(answer.headers()['set-cookie']).toBeUndefined();
  expect((await evil.get(`${API}session.cgi`)).status()).toBe(421);
  // A station asks the session check, which refuses the name the same way.
  for (const path of ['radio/lantern.mp3', 'radio/now/lantern.mp3']) {
    const station = await evil.get(`${API}${path}`);
    expect(station.status(), `${path} under a foreign Host`).toBe(421);
    expect((await station.json()).error).toBeTruthy();
  }
  await evil.dispose();
});

test('forged address headers change nothing', async ({ playwright, baseURL }) => {
  const user = demoUser({ personal: false });
  for (const header of ['X_Forwarded_For', 'Client_IP', 'X-Forwarded-For', 'Client-IP']) {
    for (const address of ['10.8.8.8', 'fe80::1']) {
      const http = await playwright.request.newContext({
        baseURL, extraHTTPHeaders: { Origin: new URL(baseURL).origin, [header]: address },
      });
      const answer = await http.post(`${API}login.cgi`, { form: { user: user.user, password: user.password } });
      expect(answer.status(), `${header}: ${address}`).toBe(200);
      // An IPv6 text taken as the address would have made the login fail (503).
      expect((await http.get(`${API}session.cgi`)).status(), `${header}: ${address}`).toBe(200);
      await http.post(`${API}logout.cgi`);
      await http.dispose();
    }
  }
});
