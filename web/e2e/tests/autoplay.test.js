// A browser that refuses to start sound without a tap (an iPhone after a
// fetch) leaves the player saying "Tap to play" rather than a silent pause;
// the tap then plays. Headless Chromium starts sound whatever its autoplay
// switch says, so the tab here keeps the phone's rule: play() outside the
// handling of a real tap is refused with a NotAllowedError, as Safari does.
const { test, expect, screenshot, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');
const config = require('../playwright.config');

function tapRequired() {
  let tapping = 0;
  window.addEventListener('click', (event) => {
    if (!event.isTrusted) return;
    tapping += 1;
    setTimeout(() => { tapping -= 1; });
  }, true);
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function playInTap() {
    if (tapping) return play.call(this);
    return Promise.reject(new DOMException('play() can only start from a tap.', 'NotAllowedError'));
  };
}

test('a refused start says "Tap to play" on the player and the small player, and a tap plays',
     async ({ page, browser, baseURL }) => {
  await login(page, demoUser({ personal: false }));
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
  await page.locator('#browse-list > li[data-kind="song"]').first().locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.locator('#mini-toggle').click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'paused');

  // The same session and kept queue in a tab with the phone's rule: a start
  // from a script is refused.
  const { viewport, deviceScaleFactor, isMobile, hasTouch } = config.use;
  const tab = await browser.newContext({
    storageState: await page.context().storageState(), baseURL, viewport, deviceScaleFactor, isMobile, hasTouch,
  });
  await tab.addInitScript(tapRequired);
  const fresh = await tab.newPage();
  await fresh.goto('/3rdparty/Tunora/webUI/#/player');
  await expect(fresh.locator('#track-title')).not.toHaveText('Nothing is playing');
  await fresh.evaluate(() => document.getElementById('play').click());
  await expect(fresh.locator('#play-status')).toHaveText('Tap to play');
  await expect(fresh.locator('body')).toHaveAttribute('data-player-state', 'paused');
  await expect(fresh.locator('#play')).toHaveAttribute('aria-label', 'Play');
  await screenshot(fresh, '24-tap-to-play');
  await fresh.goto('/3rdparty/Tunora/webUI/#/queue');
  await expect(fresh.locator('#mini-detail')).toHaveText('Tap to play');

  await fresh.locator('#mini-toggle').tap();
  await expect(fresh.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await expect(fresh.locator('#mini-detail')).not.toHaveText('Tap to play');
  await tab.close();
});
