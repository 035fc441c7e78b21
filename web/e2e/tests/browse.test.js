// Every way in of both menus leads somewhere: a list of groups whose first
// group holds songs or stations, or the songs or stations themselves.
const { test, expect, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const WAYS_IN = [
  'musiclib_music_all', 'musiclib_music_file', 'musiclib_music_album', 'musiclib_music_aa', 'musiclib_music_ca',
  'musiclib_music_genre', 'musiclib_random', 'musiclib_music_latestalbum',
  'inetradio_sc', 'inetradio_userdefined', 'inetradio_favorite',
];

test('each of the 11 menu entries lists groups or playable items, each group opens, and back returns',
     async ({ page }) => {
  await login(page, demoUser({ personal: true }));
  const reached = {};
  for (const id of WAYS_IN) {
    const entry = page.locator(`a.menu-row[data-id="${id}"]`);
    const label = (await entry.textContent()).trim();
    await entry.click();
    await expect(page.locator('#title')).toHaveText(label);
    const rows = page.locator('#browse-list > li');
    await expect(rows.first(), `rows of ${id}`).toBeVisible();
    const group = rows.first().locator('a.row');
    if (await group.count()) {
      const name = (await group.locator('.row-title').textContent()).trim();
      await group.click();
      await expect(page.locator('#title')).toHaveText(name);
      await expect(page.locator('#browse-list > li.playable').first(), `items of ${id} / ${name}`).toBeVisible();
      reached[id] = await page.locator('#browse-list > li.playable').first().getAttribute('data-kind');
      await page.locator('#back').click();
      await expect(page.locator('#title')).toHaveText(label);
    } else {
      reached[id] = await page.locator('#browse-list > li.playable').first().getAttribute('data-kind');
    }
    await page.locator('#back').click();
    await expect(page.locator('#root-menu > li')).toHaveCount(8);
  }
  const kinds = WAYS_IN.map((id) => [id, id.startsWith('inetradio') ? 'station' : 'song']);
  expect(reached).toEqual(Object.fromEntries(kinds));
});

test('a list the server cannot deliver says so in words, and loads with "Try again" once it can', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  page.expectedErrors.push(/net::ERR_FAILED/);
  await page.route('**/browse.cgi?*', (route) => route.abort('failed'));
  await page.locator('a.menu-row[data-id="musiclib_music_album"]').click();
  const status = page.locator('.browse .status');
  await expect(status).toHaveText(
    'The music server cannot be reached. Check the connection and try again.Try again');
  await page.unroute('**/browse.cgi?*');
  await status.getByRole('button', { name: 'Try again' }).tap();
  await expect(page.locator('#browse-list > li').first()).toBeVisible();
  await expect(status).toHaveText(/^\d+ items?$/);
});

test('a long list comes a page at a time, and "Show more" fetches the rest in order', async ({ page }) => {
  await login(page, demoUser({ personal: true }));
  // Small pages of the server's own answers, so the demo's few songs span several.
  await page.route('**/browse.cgi?*', async (route) => {
    const url = new URL(route.request().url());
    url.searchParams.set('limit', '4');
    await route.fulfill({ response: await route.fetch({ url: url.toString() }) });
  });
  const all = await page.request.get('/3rdparty/Tunora/webUI/browse.cgi?by=musiclib_music_all&limit=200');
  const whole = await all.json();
  expect(whole.total).toBeGreaterThan(8);

  await page.locator('a.menu-row[data-id="musiclib_music_all"]').click();
  const rows = page.locator('#browse-list > li');
  const more = page.getByRole('button', { name: 'Show more' });
  await expect(rows).toHaveCount(4);
  while (await more.isVisible()) {
    const before = await rows.count();
    await more.click();
    await expect(rows).toHaveCount(Math.min(before + 4, whole.total));
  }
  expect(await rows.evaluateAll((items) => items.map((item) => item.dataset.id)))
    .toEqual(whole.items.map((item) => item.id));
});

test('in a list longer than the rows loaded, a tapped song and "Play" queue the whole list', async ({ page }) => {
  await login(page, demoUser({ personal: true }));
  const all = await page.request.get('/3rdparty/Tunora/webUI/browse.cgi?by=musiclib_music_all&limit=200');
  const whole = (await all.json()).items.map((item) => item.id);
  expect(whole.length).toBeGreaterThan(8);
  // The screen's first page comes 4 rows long; the route goes before the
  // tap (with a route on, POSTs are reported without their headers).
  await page.route('**/browse.cgi?*', async (route) => {
    const url = new URL(route.request().url());
    url.searchParams.set('limit', '4');
    await route.fulfill({ response: await route.fetch({ url: url.toString() }) });
  });
  await page.locator('a.menu-row[data-id="musiclib_music_all"]').click();
  const rows = page.locator('#browse-list > li');
  await expect(rows).toHaveCount(4);
  await expect(page.getByRole('button', { name: 'Show more' })).toBeVisible();
  await page.unroute('**/browse.cgi?*');

  // The queue as the page keeps it for the next visit.
  const queued = () => page.evaluate(() => {
    const key = Object.keys(localStorage).find((name) => name.startsWith('tunora.queue:'));
    const kept = key ? JSON.parse(localStorage.getItem(key)) : { items: [] };
    return { ids: kept.items.map((item) => item.id), index: kept.index };
  });
  await page.locator('#play-all').click();
  await expect.poll(queued).toEqual({ ids: whole, index: 0 });
  await rows.nth(1).locator('button.row-main').tap();
  await expect.poll(queued).toEqual({ ids: whole, index: 1 });
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await expect(page.locator('#mini-detail')).toContainText(`2 of ${whole.length}`);
  await expect(rows).toHaveCount(4);
});
