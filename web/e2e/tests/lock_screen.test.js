// What the phone's lock screen is told and what its buttons do, recorded
// from the page's own calls to the Media Session API by an init script.
const { test, expect, screenshot, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const STREAM = /\/3rdparty\/Tunora\/webUI\/stream\.cgi\?/;

// Wraps the session's setters before the page runs, keeping what they do.
function recordMediaSession() {
  const session = navigator.mediaSession;
  const proto = Object.getPrototypeOf(session);
  const log = { metadata: [], positions: [], states: [], handlers: {} };
  window.lockScreen = log;
  const setAction = proto.setActionHandler;
  session.setActionHandler = function setActionHandler(action, handler) {
    log.handlers[action] = handler;
    return setAction.call(this, action, handler);
  };
  const setPosition = proto.setPositionState;
  session.setPositionState = function setPositionState(state) {
    log.positions.push(state ? { ...state } : null);
    return setPosition.call(this, state);
  };
  const metadata = Object.getOwnPropertyDescriptor(proto, 'metadata');
  Object.defineProperty(session, 'metadata', {
    get() { return metadata.get.call(this); },
    set(value) {
      log.metadata.push(value && {
        title: value.title, artist: value.artist, album: value.album,
        artwork: value.artwork.map((art) => ({ src: art.src, sizes: art.sizes })),
      });
      metadata.set.call(this, value);
    },
  });
  const playbackState = Object.getOwnPropertyDescriptor(proto, 'playbackState');
  Object.defineProperty(session, 'playbackState', {
    get() { return playbackState.get.call(this); },
    set(value) {
      log.states.push(value);
      playbackState.set.call(this, value);
    },
  });
}

const last = (page, what) => page.evaluate((name) => window.lockScreen[name].at(-1), what);

function streamAt(page, id, test = () => true) {
  return page.waitForResponse((response) => {
    if (!STREAM.test(response.url())) return false;
    const url = new URL(response.url());
    return url.searchParams.get('id') === id && test(url);
  }, { timeout: 60_000 });
}

// Calls an action as the lock screen would; answers whether the element is paused right after.
const act = (page, action, details = {}) => page.evaluate(([name, extra]) => {
  window.lockScreen.handlers[name]({ action: name, ...extra });
  return document.getElementById('audio').paused;
}, [action, details]);

test('the lock screen shows title, artist, album and covers, the absolute position after seeks, '
     + 'and each action does what it says', async ({ page }) => {
  await page.addInitScript(recordMediaSession);
  await login(page, demoUser({ personal: false }));
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
  const rows = page.locator('#browse-list > li[data-kind="song"]');
  await expect(rows.nth(2)).toBeVisible();
  const ids = await rows.evaluateAll((items) => items.map((item) => item.dataset.id));
  const titles = await rows.locator('.row-title').allTextContents();
  const [queued] = await Promise.all([
    page.waitForResponse((response) => response.url().endsWith('/queue.cgi')),
    rows.nth(1).locator('button.row-main').tap(),
  ]);
  const song = (await queued.json()).items[1];
  expect(song.id).toBe(ids[1]);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');

  const shown = await last(page, 'metadata');
  expect({ title: shown.title, artist: shown.artist, album: shown.album })
    .toEqual({ title: song.title, artist: song.artist, album: song.album });
  expect(song.artist).not.toBe('');
  expect(shown.artwork.map((art) => art.sizes)).toEqual(['96x96', '192x192', '256x256', '512x512']);
  for (const art of shown.artwork) {
    const url = new URL(art.src);
    expect(url.pathname).toBe(`/3rdparty/Tunora/webUI/getcover.cgi/ebdart/${song.id}.jpg`);
    expect(`${url.searchParams.get('size')}x${url.searchParams.get('size')}`).toBe(art.sizes);
  }
  expect(await last(page, 'states')).toBe('playing');

  // A seek in the page: the element counts from 0 again, the lock screen from 1:00.
  await page.locator('#mini-player a.mini-open').click();
  const seeked = streamAt(page, song.id, (url) => url.searchParams.get('t') === '60');
  await page.locator('#seek').fill('60');
  await seeked;
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await expect.poll(async () => (await last(page, 'positions')).position).toBeGreaterThan(60.2);
  let position = await last(page, 'positions');
  expect(position.duration).toBe(song.duration);
  expect(position.position).toBeLessThan(75);
  expect(position.playbackRate).toBe(1);

  // A scrub on the lock screen lands at that absolute time.
  const scrubbed = streamAt(page, song.id, (url) => url.searchParams.get('t') === '120');
  await act(page, 'seekto', { seekTime: 120.6 });
  await scrubbed;
  await expect.poll(async () => (await last(page, 'positions')).position).toBeGreaterThan(120.2);
  position = await last(page, 'positions');
  expect(position.position).toBeLessThan(135);
  await expect(page.locator('#elapsed')).toHaveText(/^2:0\d$/);
  await screenshot(page, '23-player-after-lock-screen-seek');

  // Play while playing and pause while paused change nothing.
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  expect(await act(page, 'play')).toBe(false);
  expect(await act(page, 'pause')).toBe(true);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'paused');
  expect(await act(page, 'pause')).toBe(true);
  expect(await last(page, 'states')).toBe('paused');
  expect(await act(page, 'play')).toBe(false);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  expect(await last(page, 'states')).toBe('playing');

  // Next and previous go by one song: previous after a fresh start goes back.
  const nextStream = streamAt(page, ids[2]);
  await act(page, 'nexttrack');
  await nextStream;
  await expect.poll(async () => (await last(page, 'metadata')).title).toBe(titles[2]);
  const backStream = streamAt(page, ids[1], (url) => !url.searchParams.has('t'));
  await act(page, 'previoustrack');
  await backStream;
  await expect.poll(async () => (await last(page, 'metadata')).title).toBe(song.title);
});
