// Playing from where you tap: the list becomes the queue and plays on; the
// queue's own tools (play next, add, move, remove, clear and undo, shuffle,
// repeat); and the queue kept across a reload and a new login.
const {
  test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login, logout, forgetServerQueue,
} = require('./support/phone');
const { demoUser } = require('./support/appliance');

const STREAM = /\/3rdparty\/Tunora\/webUI\/stream\.cgi\?/;

const rowIds = (rows) => rows.evaluateAll((items) => items.map((item) => item.dataset.id));

async function openAllSongs(page) {
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
  await expect(page.locator('#browse-list > li[data-kind="song"]').nth(3)).toBeVisible();
  return rowIds(page.locator('#browse-list > li[data-kind="song"]'));
}

// The queue's entries once its screen is up. A hash change draws the new
// screen in an event of its own, after the click or goto that made it has
// returned: a list read at once may still be the screen before.
async function queueRowIds(page) {
  await expect(page.locator('body')).toHaveAttribute('data-screen', 'queue');
  return rowIds(page.locator('#queue-list > li'));
}

function streamOf(page, id) {
  return page.waitForResponse((response) => STREAM.test(response.url())
    && new URL(response.url()).searchParams.get('id') === id, { timeout: 60_000 });
}

async function chooseFromMore(page, row, choice) {
  const title = await row.locator('.row-title').textContent();
  await row.locator('button.more').click();
  // The sheet says what it is for and holds its choices, nothing else.
  await expect(page.locator('dialog.sheet')).toHaveText(
    `${title}Play nextAdd to queueAdd to favouritesAdd to playlist…Go to albumGo to artistCancel`, { useInnerText: false });
  await screenshot(page, '31-song-choices');
  await page.locator('dialog.sheet').getByRole('button', { name: choice, exact: true }).click();
  await expect(page.locator('dialog.sheet')).toHaveCount(0);
}

test('a tapped second song plays its list from there and plays on into the third', async ({ page }) => {
  await login(page, demoUser({ personal: true }));
  const ids = await openAllSongs(page);
  const second = page.locator('#browse-list > li[data-kind="song"]').nth(1);
  const started = streamOf(page, ids[1]);
  await second.locator('button.row-main').tap();
  expect((await started).status()).toBe(206);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  // The tapped row, and only it, is marked as playing.
  await expect(page.locator('#browse-list > li.current')).toHaveCount(1);
  await expect(second).toHaveClass(/current/);
  await expect(page.locator('#mini-detail')).toContainText(`2 of ${ids.length}`);
  await screenshot(page, '20-list-playing');

  // Near the end of the song, it goes on to the next one by itself.
  await page.locator('#mini-player a.mini-open').click();
  const duration = Number(await page.locator('#seek').getAttribute('max'));
  expect(duration).toBeGreaterThan(60);
  const third = streamOf(page, ids[2]);
  await page.locator('#seek').fill(String(duration - 2));
  expect((await third).status()).toBe(206);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.locator('a.queue-link').click();
  expect(await queueRowIds(page)).toEqual(ids);
  await expect(page.locator('#queue-list > li').nth(2)).toHaveClass(/current/);
});

test('play next and add to queue, for a song and a whole list; a double tap adds once', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  const ids = await openAllSongs(page);
  const rows = page.locator('#browse-list > li[data-kind="song"]');
  await rows.nth(0).locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  const queueIds = async () => {
    await page.goto('/3rdparty/Tunora/webUI/#/queue');
    return queueRowIds(page);
  };

  // The queue is the whole list now; "Play next" puts the fourth song second.
  await chooseFromMore(page, rows.nth(3), 'Play next');
  await expect(page.locator('#toast')).toContainText('plays next');
  expect(await queueIds()).toEqual([ids[0], ids[3], ...ids.slice(1)]);

  // A whole album goes to the end.
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_album');
  await page.locator('#browse-list > li a.row').first().click();
  const albumRows = page.locator('#browse-list > li[data-kind="song"]');
  await expect(albumRows.first()).toBeVisible();
  const album = await rowIds(albumRows);
  await page.locator('#list-more').click();
  await page.locator('dialog.sheet').getByRole('button', { name: 'Add to queue', exact: true }).click();
  await expect(page.locator('#toast')).toContainText(`Added ${album.length} songs to the queue`);
  const queued = [ids[0], ids[3], ...ids.slice(1), ...album];
  expect(await queueIds()).toEqual(queued);

  // A double tap on a choice adds once, and its second tap does not fall
  // through to the song row under the closed sheet (which would play it).
  // A lower screen puts rows under the sheet's choices.
  await page.setViewportSize({ width: 390, height: 600 });
  await openAllSongs(page);
  await rows.nth(0).locator('button.more').click();
  await page.locator('dialog.sheet').getByRole('button', { name: 'Add to queue', exact: true }).dblclick();
  await expect(page.locator('#toast')).toContainText('to the queue');
  await expect(page.locator('#mini-detail')).toContainText(`1 of ${queued.length + 1}`);
  expect(await queueIds()).toEqual([...queued, ids[0]]);
});

test('the queue reorders by buttons and by drag, removes, and clears with undo', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  const ids = await openAllSongs(page);
  await page.locator('#browse-list > li[data-kind="song"]').first().locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.goto('/3rdparty/Tunora/webUI/#/queue');
  const rows = page.locator('#queue-list > li');
  const queueIds = () => rowIds(rows);
  await expect(rows).toHaveCount(ids.length);
  await expectTouchTargets(page);
  await expectNoSidewaysScroll(page);
  await screenshot(page, '21-queue');

  // The buttons a screen reader reaches: down moves one place, and keeps focus on the button.
  await page.getByRole('button', { name: new RegExp(`^Move “.*” down$`) }).first().click();
  expect(await queueIds()).toEqual([ids[1], ids[0], ...ids.slice(2)]);
  await expect(page.locator('#queue-list > li').nth(1).locator('.move-down')).toBeFocused();
  // The playing song moved with its row.
  await expect(rows.nth(1)).toHaveClass(/current/);
  await rows.nth(2).locator('.move-up').click();
  expect(await queueIds()).toEqual([ids[1], ids[2], ids[0], ...ids.slice(3)]);

  // A drag by the grip from the first row to below the fourth.
  const gripBox = await rows.nth(0).locator('.grip').boundingBox();
  const target = await rows.nth(3).boundingBox();
  await page.mouse.move(gripBox.x + gripBox.width / 2, gripBox.y + gripBox.height / 2);
  await page.mouse.down();
  await page.mouse.move(gripBox.x + gripBox.width / 2, target.y + target.height * 0.75, { steps: 8 });
  await page.mouse.up();
  expect(await queueIds()).toEqual([ids[2], ids[0], ids[3], ids[1], ...ids.slice(4)]);

  await rows.nth(0).locator('button.remove').click();
  const kept = [ids[0], ids[3], ids[1], ...ids.slice(4)];
  expect(await queueIds()).toEqual(kept);

  await page.locator('#clear-queue').click();
  await expect(rows).toHaveCount(0);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'idle');
  await page.locator('#toast').getByRole('button', { name: 'Undo' }).click();
  expect(await queueIds()).toEqual(kept);
  await expect(rows.nth(0)).toHaveClass(/current/);
});

test('shuffle keeps the playing song first and goes back to the order; repeat cycles off, all, one',
     async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  const ids = await openAllSongs(page);
  await page.locator('#browse-list > li[data-kind="song"]').nth(2).locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.locator('#mini-player a.mini-open').click();

  const shuffle = page.locator('#shuffle');
  await expect(shuffle).toHaveAttribute('aria-pressed', 'false');
  await shuffle.click();
  await expect(shuffle).toHaveAttribute('aria-pressed', 'true');
  const queue = () => page.evaluate(() => JSON.parse(localStorage.getItem(
    Object.keys(localStorage).find((key) => key.startsWith('tunora.queue:')))));
  await expect.poll(async () => (await queue()).shuffle).toBe(true);
  const mixed = (await queue()).items.map((item) => item.id);
  // What played stays where it was; the rest is the same songs.
  expect(mixed.slice(0, 3)).toEqual(ids.slice(0, 3));
  expect([...mixed].sort()).toEqual([...ids].sort());
  await shuffle.click();
  await expect.poll(async () => (await queue()).items.map((item) => item.id)).toEqual(ids);

  const repeat = page.locator('#repeat');
  const modes = [];
  for (let i = 0; i < 3; i += 1) {
    await repeat.click();
    modes.push([await repeat.getAttribute('data-mode'), await repeat.getAttribute('aria-label')]);
  }
  expect(modes).toEqual([['all', 'Repeat: all'], ['one', 'Repeat: this song'], ['off', 'Repeat: off']]);
  await screenshot(page, '22-player-modes');

  // Repeat all: next on the last song goes round to the first.
  await repeat.click();
  await page.goto('/3rdparty/Tunora/webUI/#/queue');
  const last = streamOf(page, ids[ids.length - 1]);
  await page.locator('#queue-list > li').last().locator('button.row-main').click();
  await last;
  const first = streamOf(page, ids[0]);
  await page.locator('#next').click();
  await first;
});

test('the queue and the position survive a reload and a new login, for that user only', async ({ page }) => {
  const alice = demoUser({ personal: true });
  await login(page, alice);
  const ids = await openAllSongs(page);
  await page.locator('#browse-list > li[data-kind="song"]').nth(1).locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.locator('#mini-player a.mini-open').click();
  const seeked = streamOf(page, ids[1]);
  await page.locator('#seek').fill('60');
  await seeked;
  await expect.poll(async () => page.locator('#elapsed').textContent()).toMatch(/^1:0[1-9]$/);
  await page.locator('#play').click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'paused');

  const expectKept = async () => {
    await page.goto('/3rdparty/Tunora/webUI/#/player');
    await expect(page.locator('#elapsed')).toHaveText(/^1:0[1-9]$/);
    await expect(page.locator('#track-title')).not.toHaveText('Nothing is playing');
    // Play goes on from where it stopped, not from 0:00.
    const resumed = page.waitForRequest((request) => STREAM.test(request.url())
      && new URL(request.url()).searchParams.get('id') === ids[1]);
    await page.locator('#play').click();
    expect(Number(new URL((await resumed).url()).searchParams.get('t'))).toBeGreaterThanOrEqual(60);
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
    await page.locator('#play').click();
    await page.goto('/3rdparty/Tunora/webUI/#/queue');
    expect(await queueRowIds(page)).toEqual(ids);
    await expect(page.locator('#queue-list > li').nth(1)).toHaveClass(/current/);
  };
  await page.reload();
  await expectKept();

  await page.goto('/3rdparty/Tunora/webUI/#/');
  await logout(page);
  await expect(page.locator('#mini-player')).toBeHidden();
  // Another user on the same phone never gets alice's queue.
  await forgetServerQueue(demoUser({ personal: false }));
  await login(page, demoUser({ personal: false }));
  await expect(page.locator('#mini-player')).toBeHidden();
  await logout(page);
  await login(page, alice);
  await expectKept();
});

test('a station says "Connecting…" until its sound comes', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  await page.goto('/3rdparty/Tunora/webUI/#/browse/inetradio_favorite');
  const stations = page.locator('#browse-list > li[data-kind="station"]');
  await expect(stations.nth(1)).toBeVisible();
  const names = await stations.locator('.row-title').allTextContents();
  await stations.first().locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing', { timeout: 30_000 });
  await page.locator('#mini-player a.mini-open').click();

  // Hold the next station's first bytes back, so the wait is long enough to
  // see on any machine. (Routing starts only now: with it on, Playwright
  // reports POSTs without the headers the page sends.)
  let held = 0;
  await page.route('**/radio/**', async (route) => {
    held += 1;
    await new Promise((resolve) => { setTimeout(resolve, 1500); });
    await route.continue();
  });
  await page.locator('#next').click();
  await expect(page.locator('#play-status')).toHaveText('Connecting…');
  await expect(page.locator('#track-title')).toHaveText(names[1]);
  await screenshot(page, '30-station-connecting');
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing', { timeout: 30_000 });
  await expect(page.locator('#play-status')).toHaveText('');
  await expect(page.locator('#track-artist')).toHaveText('Live radio');
  expect(held).toBeGreaterThan(0);
});
