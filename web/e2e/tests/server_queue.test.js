// The queue kept on the server for every device: what the page plays is
// the queue an app gets (getPlayQueue), and a queue an app saved later
// (savePlayQueue) is the one the page picks up, on another phone and after
// a reload of this one, with its current song and position. Each answer
// is checked against the OpenSubsonic description.
const { test, expect, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');
const { apiApp } = require('./support/api_app');

const base = process.env.TUNORA_WEB_URL;
const user = demoUser({ personal: false });

const rowIds = (rows) => rows.evaluateAll((items) => items.map((item) => item.dataset.id));

async function expectQueue(page, ids, current, seconds) {
  await page.goto('/3rdparty/Tunora/webUI/#/queue');
  const rows = page.locator('#queue-list > li');
  await expect.poll(() => rowIds(rows)).toEqual(ids);
  await expect(page.locator('#queue-list > li.current')).toHaveAttribute('data-id', current);
  await page.goto('/3rdparty/Tunora/webUI/#/player');
  await expect(page.locator('#seek')).toHaveValue(String(seconds));
}

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} the page's queue is the app's and the app's the page's`,
       async ({ page, browser }) => {
    const api = await apiApp(user, 'queue scenario');
    await page.setViewportSize(size);
    await login(page, user);
    await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
    const songs = page.locator('#browse-list > li[data-kind="song"]');
    await expect(songs.nth(3)).toBeVisible();
    const ids = await rowIds(songs);
    await songs.nth(1).locator('button.row-main').tap();
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');

    // What the page plays reaches the app, the position once it pauses.
    await page.waitForTimeout(1500);
    // The save the pause sends is the page's last: the app's must come after it.
    const pauseSave = page.waitForRequest((request) => request.method() === 'POST'
      && request.url().endsWith('/listening.cgi') && (request.postData() || '').includes('queue='));
    await page.getByRole('button', { name: 'Pause' }).first().click();
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'paused');
    expect((await (await pauseSave).response()).status()).toBe(200);
    await expect.poll(async () => {
      const { playQueue } = await api('getPlayQueue');
      return playQueue && [playQueue.current, playQueue.changedBy, playQueue.entry.map((song) => song.id),
        playQueue.position > 0];
    }).toEqual([ids[1], 'Tunora web page', ids, true]);

    // The app moves on; another phone of the same user picks its queue up.
    await api('savePlayQueue', { id: [ids[3], ids[0]], current: ids[0], position: 20000 });
    const other = await browser.newContext({ viewport: size, isMobile: true, hasTouch: true, baseURL: base });
    const phone = await other.newPage();
    await login(phone, user);
    await expectQueue(phone, [ids[3], ids[0]], ids[0], 20);
    // Taking the queue is no change of it: the page does not save it back as
    // its own (past the second a change waits before it is sent).
    await phone.waitForTimeout(1500);
    expect((await api('getPlayQueue')).playQueue.changedBy).toBe('Amperfy');
    await other.close();

    // And so does this one after a reload, its own queue being the older.
    await api('savePlayQueue', { id: [ids[2], ids[3]], current: ids[3], position: 5000 });
    await page.reload();
    await expectQueue(page, [ids[2], ids[3]], ids[3], 5);
    await expect(page.locator('body')).not.toHaveAttribute('data-player-state', 'playing');
  });
}
