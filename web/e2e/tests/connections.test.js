// What one client address can do to everyone else: hold many idle
// connections, trickle a request head, keep many requests in flight, or
// claim another address. Other clients are still served at once, and the
// programs see the peer's real address. All traffic stays on loopback.
const fs = require('fs');
const net = require('net');
const { spawn } = require('child_process');
const { test, expect } = require('@playwright/test');
const { demoUser } = require('./support/appliance');
const { API, serverURL, send, loginFrom } = require('./support/loopback');

// Opens `count` TCP connections from `from` that send nothing.
async function idleConnections(count, from) {
  const url = serverURL();
  const sockets = [];
  const opening = [];
  for (let i = 0; i < count; i++) {
    opening.push(new Promise((resolve, reject) => {
      const socket = net.connect({ host: url.hostname, port: Number(url.port), localAddress: from }, () => resolve());
      socket.on('error', reject);
      sockets.push(socket);
    }));
  }
  await Promise.all(opening);
  return sockets;
}

test('1,600 idle connections from one address leave another served within a second', async () => {
  const sockets = await idleConnections(1600, '127.0.0.2');
  try {
    // Every one is still held open by the server when the others ask.
    expect(sockets.filter((socket) => socket.destroyed || socket.readyState !== 'open')).toEqual([]);
    for (const path of ['/3rdparty/Tunora/webUI/', `${API}session.cgi`]) {
      const started = Date.now();
      const answer = await send(path);
      const waited = Date.now() - started;
      expect(answer.status, path).toBe(path.endsWith('.cgi') ? 401 : 200);
      expect(waited, `ms until ${path} was answered`).toBeLessThan(1000);
    }
  } finally {
    for (const socket of sockets) socket.destroy();
  }
});

test('a client trickling its request head is dropped', async () => {
  const url = serverURL();
  const socket = net.connect({ host: url.hostname, port: Number(url.port), localAddress: '127.0.0.2' });
  await new Promise((resolve, reject) => socket.once('connect', resolve).once('error', reject));
  socket.on('error', () => {});
  socket.write('GET /3rdparty/Tunora/webUI/ HTTP/1.1\r\nHost: x\r\n');
  const started = Date.now();
  let sent = 0;
  const trickle = setInterval(() => {
    if (!socket.destroyed) socket.write(`X-Slow-${sent++}: 1\r\n`);
  }, 500);
  const closed = await new Promise((resolve) => {
    socket.once('close', () => resolve(true));
    setTimeout(() => resolve(false), 20_000);
  });
  clearInterval(trickle);
  socket.destroy();
  expect(closed, 'the server closed the connection').toBe(true);
  // It kept sending all along: the head's whole time ran out, not an idle one.
  expect(sent, 'header lines trickled before the drop').toBeGreaterThanOrEqual(10);
  expect(Date.now() - started).toBeLessThan(20_000);
});

test('one address cannot hold more requests in flight than its share; others still are served', async () => {
  const limit = Number(process.env.TUNORA_WEB_PER_ADDRESS);
  expect(limit, 'TUNORA_WEB_PER_ADDRESS from serve.sh').toBeGreaterThan(0);
  const bob = demoUser({ personal: false });
  const cookie = await loginFrom(bob, '127.0.0.3');
  // A station is a request that never ends: the cheapest way to hold many.
  const station = `${API}radio/lantern.mp3`;
  const held = [];
  try {
    for (let i = 0; i < limit; i++) {
      const answer = await send(station, { from: '127.0.0.3', headers: { Cookie: cookie }, maxBytes: 1, hold: true });
      held.push(answer.socket);
      expect(answer.status, `request ${i + 1} of ${limit}`).toBe(200);
    }
    const over = await send(`${API}session.cgi`, { from: '127.0.0.3', headers: { Cookie: cookie } });
    expect(over.status, 'one request beyond the share').toBe(429);
    expect(JSON.parse(over.body.toString()).error).toBeTruthy();
    const other = await send(`${API}session.cgi`, { from: '127.0.0.4', headers: { Cookie: cookie } });
    expect(other.status, 'another address meanwhile').toBe(200);
  } finally {
    for (const socket of held) socket.destroy();
  }
});

// The most CGI programs of that name lighttpd ran at once over `seconds`
// (by their command lines: under emulation each is qemu-ppc PROGRAM),
// sampled every 10 ms by a shell of its own (the test's own loop stays free).
function mostRunning(name, seconds) {
  const script = `most=0; end=$(($(date +%s%N) + ${seconds} * 1000000000))
    while [ "$(date +%s%N)" -lt "$end" ]; do
      n=$(ps -o args= --ppid "$TUNORA_WEB_SERVER_PID" | grep -c '/${name}$')
      [ "$n" -gt "$most" ] && most=$n; sleep 0.01
    done; echo "$most"`;
  const shell = spawn('bash', ['-c', script], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  shell.stdout.on('data', (chunk) => { out += chunk; });
  return new Promise((resolve) => shell.on('close', () => resolve(Number(out.trim()))));
}

test('requests abandoned at once still hold their share until their programs end', async () => {
  const limit = Number(process.env.TUNORA_WEB_PER_ADDRESS);
  expect(limit, 'TUNORA_WEB_PER_ADDRESS from serve.sh').toBeGreaterThan(0);
  const bob = demoUser({ personal: false });
  const form = new URLSearchParams({ user: bob.user, password: bob.password }).toString();
  const url = serverURL();
  // A login runs over a second: 150 of them, one every 2 ms, each given up
  // 10 ms after it was sent.
  const abandon = () => new Promise((resolve) => {
    const socket = net.connect({ host: url.hostname, port: Number(url.port), localAddress: '127.0.0.6' }, () => {
      socket.write(`POST ${API}login.cgi HTTP/1.1\r\nHost: ${url.host}\r\nOrigin: ${url.origin}\r\n` +
        `Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ${form.length}\r\n\r\n${form}`);
      setTimeout(() => { socket.destroy(); resolve(); }, 10);
    });
    socket.on('error', resolve);
  });
  const most = mostRunning('login.cgi', 4);
  const abandoned = [];
  for (let turn = 0; turn < 150; turn++) {
    abandoned.push(abandon());
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  await Promise.all(abandoned);
  const seen = await most;
  expect(seen, 'logins that ran at all').toBeGreaterThan(0);
  expect(seen, 'logins running at once').toBeLessThanOrEqual(limit);
});

// The address the library recorded for a session id.
function recordedAddress(cookie) {
  const id = cookie.replace(/^id=/, '');
  const line = fs.readFileSync('/tmp/tunora_iphone.user', 'utf8').split('\n').find((record) => record.split(':')[2] === id);
  return line && line.split(':')[0];
}

test('the programs see the peer address, whatever address header a client sends', async () => {
  const alice = demoUser({ personal: true });
  const claims = [
    ['X-Forwarded-For', '10.9.9.9'],
    ['X_Forwarded_For', '10.8.8.8'],
    ['Client-IP', '10.7.7.7'],
    ['Client_IP', '10.6.6.6'],
    ['X-Forwarded-For', 'fe80::1'],
  ];
  for (const [header, claimed] of claims) {
    const cookie = await loginFrom(alice, '127.0.0.5', { [header]: claimed });
    expect(recordedAddress(cookie), `${header}: ${claimed}`).toBe('127.0.0.5');
    await send(`${API}logout.cgi`, { method: 'POST', from: '127.0.0.5', headers: { Cookie: cookie, 'Content-Length': 0 } });
  }
});
