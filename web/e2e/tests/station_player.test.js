// A live station on the player: no seek bar and no elapsed time, what it
// plays now (its stream title) on the player and the lock screen, and a
// resume after a pause that reconnects to live instead of playing the
// buffer from where it stopped.
const { test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const RADIO = /\/3rdparty\/Tunora\/webUI\/radio\/[a-z]+\.mp3$/;

async function playFirstStation(page) {
  await page.goto('/3rdparty/Tunora/webUI/#/browse/inetradio_favorite');
  const station = page.locator('#browse-list > li[data-kind="station"]').first();
  const name = await station.locator('.row-title').textContent();
  await station.locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing', { timeout: 30_000 });
  await page.locator('#mini-player a.mini-open').click();
  return name;
}

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} a station shows what it plays now, no seek bar and no elapsed time`,
       async ({ page }) => {
    await page.setViewportSize(size);
    await login(page, demoUser({ personal: false }));
    const name = await playFirstStation(page);
    // The feed's tags, as the radio server gives them for that station.
    const stream = new URL(await page.evaluate(() => document.getElementById('audio').src));
    const now = await page.request.get(stream.pathname.replace(/\/radio\//, '/radio/now/'));
    expect(now.status()).toBe(200);
    const playing = (await now.text()).trim();
    expect(playing).toMatch(/^\S.* - \S/);

    await expect(page.locator('#track-title')).toHaveText(name);
    await expect(page.locator('#live-title')).toHaveText(playing);
    await expect(page.locator('#track-artist')).toHaveText('Live radio');
    await expect(page.locator('#seek')).toBeHidden();
    await expect(page.locator('#elapsed')).toBeHidden();
    await expect(page.locator('#total')).toHaveText('Live');
    await expectTouchTargets(page);
    await expectNoSidewaysScroll(page);
    await screenshot(page, `32-station-${size.width}x${size.height}`);
    expect(await page.evaluate(() => {
      const { title, artist, album } = navigator.mediaSession.metadata;
      return { title, artist, album };
    })).toEqual({ title: playing, artist: name, album: 'Live radio' });

    // A song after it has its seek bar and time back, and no station title.
    await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
    await page.locator('#browse-list > li[data-kind="song"]').first().locator('button.row-main').tap();
    await page.locator('#mini-player a.mini-open').click();
    await expect(page.locator('#seek')).toBeVisible();
    await expect(page.locator('#elapsed')).toBeVisible();
    await expect(page.locator('#live-title')).toBeHidden();
  });
}

test('play after a pause reconnects a station to live', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  await playFirstStation(page);
  await page.locator('#play').click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'paused');
  const reconnected = page.waitForRequest((request) => RADIO.test(new URL(request.url()).pathname), { timeout: 15_000 });
  await page.locator('#play').click();
  await reconnected;
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing', { timeout: 30_000 });
});
