// Lyrics in the player: a song with words embedded gets a "Lyrics" button
// that shows them in place of the cover; synced ones mark the line being
// sung as the song plays; a song without words has no button.
const { test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

async function playTitled(page, title) {
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
  const row = page.locator('#browse-list > li[data-kind="song"]', { hasText: title });
  await row.locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.locator('#mini-player a.mini-open').click();
  await expect(page.locator('#track-title')).toHaveText(title);
}

test('synced lyrics show in place of the cover and follow the song; a song without has no button', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  await playTitled(page, 'Morning Light');
  const button = page.locator('#lyrics-button');
  await expect(button).toBeVisible();
  await button.click();
  await expect(button).toHaveAttribute('aria-pressed', 'true');
  await expect(page.locator('#lyrics')).toBeVisible();
  await expect(page.locator('#cover')).toBeHidden();
  await expect(page.locator('#lyrics-lines > li').first()).toHaveText('Grey at the window, the kettle sings');
  // Lines start 4 s in, 7 s apart: at 12 s the second one is sung.
  await page.locator('#seek').fill('12');
  await expect(page.locator('#lyrics-lines > li.sung')).toHaveText('Somebody whistles two floors down', { timeout: 20_000 });
  for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
    await page.setViewportSize(size);
    await expectTouchTargets(page);
    await expectNoSidewaysScroll(page);
    await screenshot(page, `45-lyrics-${size.width}x${size.height}`);
  }
  await button.click();
  await expect(page.locator('#cover')).toBeVisible();

  await playTitled(page, 'Copper Wire');
  await expect(page.locator('#lyrics-button')).toBeHidden();
  await expect(page.locator('#cover')).toBeVisible();
  // Plain lyrics: every line shows, none marked.
  await playTitled(page, 'Blue Tram');
  await page.locator('#lyrics-button').click();
  await expect(page.locator('#lyrics-lines > li')).toHaveCount(4);
  await expect(page.locator('#lyrics-lines > li.sung')).toHaveCount(0);
});
