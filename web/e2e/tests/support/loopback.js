// Plain HTTP to the server from a chosen loopback address (127.0.0.0/8
// all reach it), for the scenarios about what one client address may hold.
// An answer is read only up to a few bytes, since a station never ends.
const http = require('http');

const API = '/3rdparty/Tunora/webUI/';

function serverURL() {
  const url = process.env.TUNORA_WEB_URL;
  if (!url) throw new Error('TUNORA_WEB_URL is not set: run the tests through scripts/serve.sh --run');
  return new URL(url);
}

// Sends one request and answers { status, headers, body, socket } once
// `maxBytes` of the body came or it ended. With `hold`, the connection stays
// open (the caller destroys `socket`); otherwise it is closed.
function send(path, { method = 'GET', headers = {}, body, from = '127.0.0.1', maxBytes = 4096, hold = false } = {}) {
  const url = serverURL();
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: url.hostname,
      port: url.port,
      path,
      method,
      localAddress: from,
      agent: false,
      headers: { Origin: url.origin, ...headers },
      timeout: 10_000,
    });
    request.on('timeout', () => request.destroy(new Error(`${method} ${path}: no answer within 10 s`)));
    request.on('error', reject);
    request.on('response', (response) => {
      const chunks = [];
      let bytes = 0;
      const done = () => {
        if (!hold) response.destroy();
        resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks), socket: response.socket });
      };
      response.on('data', (chunk) => {
        chunks.push(chunk);
        bytes += chunk.length;
        if (bytes >= maxBytes) {
          response.removeAllListeners('data');
          response.pause();
          done();
        }
      });
      response.on('end', done);
      response.on('error', reject);
    });
    request.end(body);
  });
}

// Logs a demo user in from `from` and answers the cookie "id=...".
async function loginFrom(user, from = '127.0.0.1', headers = {}) {
  const form = new URLSearchParams({ user: user.user, password: user.password }).toString();
  const answer = await send(`${API}login.cgi`, {
    method: 'POST',
    from,
    body: form,
    headers: { 'Content-Type': 'application/x-www-form-urlencoded', 'Content-Length': Buffer.byteLength(form), ...headers },
  });
  if (answer.status !== 200) throw new Error(`login of ${user.user} from ${from}: ${answer.status} ${answer.body}`);
  const cookie = [].concat(answer.headers['set-cookie'] || []).map((line) => line.split(';')[0]).find((c) => c.startsWith('id='));
  if (!cookie) throw new Error(`login of ${user.user} set no cookie`);
  return cookie;
}

module.exports = { API, serverURL, send, loginFrom };
