// Changing the queue while it plays: a finger drags a row by its grip,
// shuffle off remembers the moves made before, and removing the song that
// plays goes on with the next one.
const { test, expect, screenshot, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const STREAM = /\/3rdparty\/Tunora\/webUI\/stream\.cgi\?/;

const rowIds = (rows) => rows.evaluateAll((items) => items.map((item) => item.dataset.id));

// Plays "All songs" from its first song and opens the queue; answers the ids.
async function queueAllSongs(page) {
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
  const songs = page.locator('#browse-list > li[data-kind="song"]');
  await expect(songs.nth(3)).toBeVisible();
  const ids = await rowIds(songs);
  await songs.first().locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.goto('/3rdparty/Tunora/webUI/#/queue');
  await expect(page.locator('#queue-list > li')).toHaveCount(ids.length);
  return ids;
}

// A finger on the touch screen, as the phone sends it: touch events that
// Chromium turns into pointer events, and a pan when nothing stops it.
async function fingerDrag(page, from, toY, steps = 12) {
  const cdp = await page.context().newCDPSession(page);
  const point = (x, y) => [{ x: Math.round(x), y: Math.round(y), id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from.x, from.y) });
  for (let i = 1; i <= steps; i += 1) {
    const y = from.y + ((toY - from.y) * i) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(from.x, y) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} a finger drags a queue row by its grip of 44 px or more`, async ({ page }) => {
    await page.setViewportSize(size);
    await login(page, demoUser({ personal: false }));
    const ids = await queueAllSongs(page);
    const rows = page.locator('#queue-list > li');
    for (const box of await rows.locator('.grip').evaluateAll((grips) => grips.map((grip) => {
      const { width, height } = grip.getBoundingClientRect();
      return { width, height };
    }))) {
      expect(box.width, 'grip width').toBeGreaterThanOrEqual(44);
      expect(box.height, 'grip height').toBeGreaterThanOrEqual(44);
    }
    await screenshot(page, `23-queue-${size.width}x${size.height}`);

    // From the first row's grip to the lower half of the fourth: far past
    // the few pixels after which a browser takes a finger for a scroll.
    const grip = await rows.nth(0).locator('.grip').boundingBox();
    const target = await rows.nth(3).boundingBox();
    await fingerDrag(page, { x: grip.x + grip.width / 2, y: grip.y + grip.height / 2 },
      target.y + target.height * 0.75);
    await expect.poll(() => rowIds(rows)).toEqual([ids[1], ids[2], ids[3], ids[0], ...ids.slice(4)]);
    // The song that plays moved with its row, and still plays.
    await expect(rows.nth(3)).toHaveClass(/current/);
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  });
}

test('moves made before shuffle stay when shuffle goes off again, and so do moves made while shuffled',
     async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  const ids = await queueAllSongs(page);
  const rows = page.locator('#queue-list > li');
  const up = (id) => page.locator(`#queue-list > li[data-id="${id}"] .move-up`).click();
  // The last song up to second place, then the third one down by one.
  for (let i = 0; i < ids.length - 2; i += 1) await up(ids[ids.length - 1]);
  await rows.nth(2).locator('.move-down').click();
  const moved = [ids[0], ids[ids.length - 1], ...ids.slice(1, ids.length - 1)];
  [moved[2], moved[3]] = [moved[3], moved[2]];
  expect(await rowIds(rows)).toEqual(moved);

  const toggleShuffle = async () => {
    await page.goto('/3rdparty/Tunora/webUI/#/player');
    await page.locator('#shuffle').click();
    await page.goto('/3rdparty/Tunora/webUI/#/queue');
    await expect(rows).toHaveCount(ids.length);
  };
  await toggleShuffle();
  await expect(page.locator('#queue-list > li').first()).toHaveAttribute('data-id', ids[0]);
  // Shuffled: the row that now comes last goes to second place.
  const shuffled = await rowIds(rows);
  const last = shuffled[shuffled.length - 1];
  for (let i = 0; i < ids.length - 2; i += 1) await up(last);
  expect((await rowIds(rows))[1]).toBe(last);

  await toggleShuffle();
  // Off: the order of the moves, with the song moved while shuffled right
  // after the one it was put behind (the first).
  const expected = [ids[0], last, ...moved.slice(1).filter((id) => id !== last)];
  expect(await rowIds(rows)).toEqual(expected);
});

test('removing the song that plays goes on with the next one; removing the last one stops', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  const ids = await queueAllSongs(page);
  const rows = page.locator('#queue-list > li');
  const nextStream = page.waitForResponse((response) => STREAM.test(response.url())
    && new URL(response.url()).searchParams.get('id') === ids[1], { timeout: 60_000 });
  await rows.nth(0).locator('button.remove').click();
  expect((await nextStream).status()).toBe(206);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await expect(rows).toHaveCount(ids.length - 1);
  await expect(rows.nth(0)).toHaveClass(/current/);
  await expect(rows.nth(0)).toHaveAttribute('data-id', ids[1]);

  // Paused, the next one waits paused; at the end, the queue has no current song.
  await page.locator('#mini-toggle').click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'paused');
  await rows.nth(0).locator('button.remove').click();
  await expect(rows.nth(0)).toHaveClass(/current/);
  await expect(rows.nth(0)).toHaveAttribute('data-id', ids[2]);
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'paused');
  await rows.last().locator('button.row-main').click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.goto('/3rdparty/Tunora/webUI/#/queue');
  await rows.last().locator('button.remove').click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'idle');
  await expect(page.locator('#queue-list > li.current')).toHaveCount(0);
});
