// The heart of a mobile session: a queue of a shared song, a personal song
// and a radio station, played, paused, skipped and seeked through.
const fs = require('fs');
const {
  test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login, forgetServerQueue,
} = require('./support/phone');
const { demoUser, songFile, seekOffset } = require('./support/appliance');

const STREAM = /\/3rdparty\/Tunora\/webUI\/stream\.cgi\?/;

async function addFirst(page, selector) {
  const row = page.locator(selector).first();
  await expect(row).toBeVisible();
  const id = await row.getAttribute('data-id');
  await row.locator('button.more').tap();
  await page.locator('dialog.sheet').getByRole('button', { name: 'Add to queue', exact: true }).tap();
  await expect(page.locator('#toast')).toContainText('to the queue');
  return id;
}

function waitForStream(page, test) {
  return page.waitForResponse((response) => STREAM.test(response.url()) && test(new URL(response.url())));
}

test('a mixed queue plays, seeks through t= on a frame boundary and shows the cover', async ({ page }) => {
  const alice = demoUser({ personal: true });
  // The smallest phone the page is made for.
  await page.setViewportSize({ width: 375, height: 667 });
  await forgetServerQueue(alice);
  await login(page, alice);

  await page.locator('a.menu-row[data-id="musiclib_music_all"]').click();
  await expect(page.locator('#browse-list > li').first()).toBeVisible();
  await expectTouchTargets(page);
  await expectNoSidewaysScroll(page);
  await screenshot(page, '04-all-songs');
  const shared = await addFirst(page, '#browse-list li[data-kind="song"]:not([data-id^="PersonalLibrary_"])');
  const personal = await addFirst(page, '#browse-list li[data-kind="song"][data-id^="PersonalLibrary_"]');
  expect(shared).toMatch(/^[1-9][0-9]*$/);

  await page.goto('/3rdparty/Tunora/webUI/#/');
  await page.locator('a.menu-row[data-id="musiclib_music_genre"]').click();
  const genre = page.locator('#browse-list > li a.row').first();
  await expect(genre).toBeVisible();
  await screenshot(page, '05-genres');
  const genreName = (await genre.locator('.row-title').textContent()).trim();
  await genre.click();
  await expect(page.locator('#title')).toHaveText(genreName);
  await expect(page.locator('#browse-list li[data-kind="song"]').first()).toBeVisible();
  await screenshot(page, '06-genre-songs');

  await page.goto('/3rdparty/Tunora/webUI/#/');
  await page.locator('a.menu-row[data-id="inetradio_favorite"]').click();
  await screenshot(page, '07-favorite-stations');
  const station = await addFirst(page, '#browse-list li[data-kind="station"]');
  expect(station).toMatch(/^inetradio_favorite \d+$/);

  await page.locator('#mini-player a.mini-open').click();
  await page.locator('a.queue-link').click();
  await expect(page.locator('#queue-list > li')).toHaveCount(3);
  expect(await page.locator('#queue-list > li').evaluateAll((rows) => rows.map((row) => row.dataset.id)))
    .toEqual([shared, personal, station]);
  await expectTouchTargets(page);
  await screenshot(page, '08-queue');
  // A reload keeps the queue.
  await page.reload();
  await expect(page.locator('#queue-list > li')).toHaveCount(3);

  // Play the shared song: the element asks for a range and gets 206.
  const firstStream = waitForStream(page, (url) => url.searchParams.get('id') === shared && !url.searchParams.has('t'));
  await page.locator('#queue-list > li').first().locator('button.row-main').tap();
  const opened = await firstStream;
  expect(opened.status()).toBe(206);
  expect(opened.headers()['content-range']).toMatch(/^bytes 0-\d+\/\d+$/);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await expect.poll(() => page.evaluate(() => document.getElementById('audio').currentTime)).toBeGreaterThan(0.3);

  const cover = page.locator('#cover');
  await expect.poll(() => cover.evaluate((image) => image.complete && image.naturalWidth)).toBeGreaterThan(0);
  expect(new URL(await cover.evaluate((image) => image.src)).pathname)
    .toBe(`/3rdparty/Tunora/webUI/getcover.cgi/ebdart/${shared}.jpg`);
  await expect(page.locator('#track-title')).not.toHaveText('');
  await expectTouchTargets(page);
  await expectNoSidewaysScroll(page);

  // Seek to one minute: the stream restarts at the offset the library gives
  // for the same number of frames, and the page counts on from 1:00.
  const file = songFile(alice.user, shared);
  const expected = seekOffset(file, 60);
  const seeked = waitForStream(page,
    (url) => url.searchParams.get('id') === shared && url.searchParams.get('t') === '60');
  await page.locator('#seek').fill('60');
  const restart = await seeked;
  expect([200, 206]).toContain(restart.status());
  expect(Number(restart.headers()['x-tunora-seek-frames'])).toBe(expected.frames);
  expect(Number(restart.headers()['x-tunora-start-offset'])).toBe(expected.offset);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await expect.poll(async () => page.locator('#elapsed').textContent()).toMatch(/^1:0[1-9]$/);
  await screenshot(page, '09-player');
  // Held sideways, everything stays in reach.
  await page.setViewportSize({ width: 667, height: 375 });
  await expectTouchTargets(page);
  await expectNoSidewaysScroll(page);
  await expect(page.locator('#play')).toBeInViewport();
  await screenshot(page, '10-player-sideways');
  await page.setViewportSize({ width: 375, height: 667 });

  // The bytes at that offset are the file's own, starting with a frame sync.
  const head = await page.request.get(`/3rdparty/Tunora/webUI/stream.cgi?id=${shared}&t=60`, {
    headers: { Range: 'bytes=0-15' },
  });
  expect(head.status()).toBe(206);
  const body = await head.body();
  const onDisk = Buffer.alloc(16);
  const fd = fs.openSync(file, 'r');
  fs.readSync(fd, onDisk, 0, 16, expected.offset);
  fs.closeSync(fd);
  expect(body.equals(onDisk)).toBe(true);
  expect(body[0]).toBe(0xff);
  expect(body[1] & 0xe0).toBe(0xe0);

  await page.getByRole('button', { name: 'Pause' }).click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'paused');
  await page.getByRole('button', { name: 'Play' }).click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');

  // Next: the personal song, then the station, live and without a seek bar.
  const personalStream = waitForStream(page, (url) => url.searchParams.get('id') === personal);
  await page.locator('#next').click();
  expect((await personalStream).status()).toBe(206);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');

  await page.locator('#next').click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing', { timeout: 30_000 });
  await expect(page.locator('#seek')).toBeDisabled();
  await expect(page.locator('#total')).toHaveText('Live');
  await expect(page.locator('#next')).toBeDisabled();
  await expect.poll(() => cover.evaluate((image) => image.complete && image.naturalWidth)).toBeGreaterThan(0);
  expect(new URL(await cover.evaluate((image) => image.src)).pathname)
    .toBe('/3rdparty/Tunora/images/iphone/thumb_inetradio.png');
  await screenshot(page, '11-player-radio');
});
