// The appliance's own radio stations, as the phone page plays them: from the
// page's folder, for a logged-in session only, starting within a second;
// nothing else of the radio server answers, and the feeds' password is on
// no command line. (The page's own "connecting" state belongs to the
// playback scenario.)
const fs = require('fs');
const path = require('path');
const { test, expect, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');
const { API, send, loginFrom } = require('./support/loopback');

const RADIO = `${API}radio/`;
const STATIONS = ['lantern.mp3', 'harbour.mp3', 'okto.mp3'];

// Plays `src` in the page from a tap on a button, as a listener starts a
// station, and answers the milliseconds from the tap to "playing".
async function tapToPlaying(page, src) {
  await page.evaluate((address) => {
    const button = document.createElement('button');
    button.id = 'radio-probe';
    button.textContent = 'Play the station';
    button.style.cssText = 'position:fixed;top:0;left:0;width:200px;height:60px;z-index:99999';
    button.addEventListener('click', () => {
      const audio = new Audio();
      window.radioProbe = { audio, tapped: performance.now() };
      audio.addEventListener('playing', () => { window.radioProbe.playing = performance.now(); }, { once: true });
      audio.addEventListener('error', () => { window.radioProbe.error = audio.error ? audio.error.code : -1; });
      audio.src = address;
      audio.play().catch((error) => { window.radioProbe.error = error.name; });
    });
    document.body.append(button);
  }, src);
  await page.locator('#radio-probe').tap();
  await page.waitForFunction(() => window.radioProbe.playing || window.radioProbe.error, null, { timeout: 15_000 });
  const probe = await page.evaluate(() => {
    const { audio, tapped, playing, error } = window.radioProbe;
    audio.pause();
    audio.removeAttribute('src');
    audio.load();
    document.getElementById('radio-probe').remove();
    return { waited: playing - tapped, error };
  });
  expect(probe.error, `${src} failed to play`).toBeUndefined();
  return probe.waited;
}

test('each station reaches "playing" within a second of the tap', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  for (const station of STATIONS) {
    // The second start of a station is a fresh connection too: the radio
    // server's burst must come again at once.
    for (const round of [1, 2]) {
      const waited = await tapToPlaying(page, RADIO + station);
      expect(waited, `${station}, start ${round}: ms from tap to "playing"`).toBeLessThan(1000);
    }
  }
});

function isJsonError(answer) {
  if (!/^application\/json/.test(answer.headers['content-type'] || '')) return false;
  try {
    return typeof JSON.parse(answer.body.toString()).error === 'string';
  } catch {
    return false;
  }
}

test('a station streams to a live session only, and nothing else of the radio server answers', async () => {
  const bob = demoUser({ personal: false });
  const cookie = await loginFrom(bob);

  const live = await send(RADIO + STATIONS[0], { headers: { Cookie: cookie } });
  expect(live.status).toBe(200);
  expect(live.headers['content-type']).toBe('audio/mpeg');
  expect(live.headers['access-control-allow-origin']).toBeUndefined();
  expect(live.body.length).toBeGreaterThan(0);
  // A player's HEAD probe answers as GET, without the stream.
  const probe = await send(RADIO + STATIONS[0], { method: 'HEAD', headers: { Cookie: cookie } });
  expect([probe.status, probe.headers['content-type'], probe.body.length]).toEqual([200, 'audio/mpeg', 0]);

  // What it plays now: plain text, the feed's tags and nothing of the server.
  const now = await send(`${RADIO}now/${STATIONS[0]}`, { headers: { Cookie: cookie } });
  expect([now.status, now.headers['content-type']]).toEqual([200, 'text/plain; charset=UTF-8']);
  expect(now.body.toString()).toMatch(/^[^\n{}<>]+ - [^\n{}<>]+$/);
  expect(now.body.toString()).not.toMatch(/icecast|127\.0\.0\.1|@/i);

  const withoutSession = [
    ['no cookie', {}],
    ['a forged id', { Cookie: 'id=F0rged.Id.01' }],
    ['a cookie of another name', { Cookie: cookie.replace(/^id=/, 'sid=') }],
  ];
  for (const [what, headers] of withoutSession) {
    for (const station of [...STATIONS, ...STATIONS.map((name) => `now/${name}`)]) {
      const answer = await send(RADIO + station, { headers });
      expect([answer.status, isJsonError(answer)], `${station} with ${what}`).toEqual([401, true]);
    }
  }

  // With a live session still: every other address of the radio server,
  // its source protocol and the old unguarded path.
  const elsewhere = [
    ['GET', `${RADIO}status-json.xsl`],
    ['GET', `${RADIO}status.xsl`],
    ['GET', `${RADIO}server_version.xsl`],
    ['GET', `${RADIO}admin/`],
    ['GET', `${RADIO}admin/stats`],
    ['GET', `${RADIO}admin/listclients?mount=/lantern.mp3`],
    ['GET', `${RADIO}admin/killsource?mount=/lantern.mp3`],
    ['GET', `${RADIO}lantern.mp3.m3u`],
    ['GET', `${RADIO}lantern.mp3.xspf`],
    ['GET', `${RADIO}lantern.mp3/`],
    ['GET', `${RADIO}LANTERN.MP3`],
    ['GET', `${RADIO}now/`],
    ['GET', `${RADIO}now/nope.mp3`],
    ['GET', `${RADIO}now/lantern.mp3/`],
    ['GET', `${RADIO}now-playing.xsl`],
    ['GET', `${RADIO}now/..%2fnow-playing.xsl`],
    ['GET', `${RADIO}`],
    ['GET', `${RADIO}%2e%2e/radio/status-json.xsl`],
    ['GET', '/radio/lantern.mp3'],
    ['GET', '/radio/status-json.xsl'],
    ['GET', '/status-json.xsl'],
    ['GET', '/admin/stats'],
  ];
  for (const [method, address] of elsewhere) {
    const answer = await send(address, { method, headers: { Cookie: cookie } });
    expect([answer.status, isJsonError(answer)], `${method} ${address}`).toEqual([404, true]);
    expect(answer.body.toString(), `${method} ${address}`).not.toMatch(/icecast/i);
  }
  for (const address of [RADIO + STATIONS[0], `${RADIO}now/${STATIONS[0]}`]) {
    for (const method of ['PUT', 'SOURCE', 'POST', 'DELETE']) {
      const answer = await send(address, { method, headers: { Cookie: cookie }, body: 'x' });
      expect([answer.status, isJsonError(answer)], `${method} ${address}`).toEqual([403, true]);
    }
  }

  // Logged out, the same cookie no longer plays.
  const out = await send(`${API}logout.cgi`, { method: 'POST', headers: { Cookie: cookie, 'Content-Length': 0 } });
  expect(out.status).toBe(200);
  expect((await send(RADIO + STATIONS[0], { headers: { Cookie: cookie } })).status).toBe(401);
});

// Every process's command line, as any local account reads it from /proc,
// and which of them belong to this server (they share its mount namespace).
function commandLines() {
  const ours = fs.readlinkSync('/proc/self/ns/mnt');
  const lines = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const line = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').join(' ');
      lines.push({ line, ours: fs.readlinkSync(`/proc/${entry}/ns/mnt`) === ours });
    } catch {
      // The process ended meanwhile.
    }
  }
  return lines;
}

test("the feeds' source password is on no command line and in no file others can read", () => {
  const config = process.env.TUNORA_WEB_RADIO_CONFIG;
  expect(config, 'TUNORA_WEB_RADIO_CONFIG from serve.sh').toBeTruthy();
  const password = /<source-password>([^<]+)<\/source-password>/.exec(fs.readFileSync(config, 'utf8'))[1];
  expect(password.length).toBeGreaterThanOrEqual(16);

  const processes = commandLines();
  const feeds = processes.filter(({ line, ours }) => ours && /^ezstream /.test(line));
  expect(feeds.length, 'one running feed per station').toBe(STATIONS.length);
  expect(processes.filter(({ line }) => line.includes(password))).toEqual([]);

  const folder = path.dirname(config);
  const holders = [config, ...fs.readdirSync(folder).filter((name) => /^feed-.*\.xml$/.test(name)).map((name) => path.join(folder, name))];
  expect(holders.length).toBe(1 + STATIONS.length);
  for (const file of holders) {
    expect(fs.readFileSync(file, 'utf8').includes(password), `${file} holds the password`).toBe(true);
    expect((fs.statSync(file).mode & 0o777).toString(8), `mode of ${file}`).toBe('600');
  }
});
