// The data saver: a bitrate cap that each user sets on the phone, kept in
// its local storage, and that every song stream of the page then asks for
// (br=, seeks included); stations and other users are left as they are.
const { test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login, logout } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const STREAM = /\/3rdparty\/Tunora\/webUI\/stream\.cgi\?/;

const nextStream = (page) => page.waitForRequest((request) => STREAM.test(request.url()), { timeout: 60_000 })
  .then((request) => new URL(request.url()).searchParams);

// Plays the list from its `at`th song; answers the stream's parameters.
async function playSong(page, at = 0) {
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
  const started = nextStream(page);
  await page.locator('#browse-list > li[data-kind="song"]').nth(at).locator('button.row-main').tap();
  return started;
}

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} the settings screen sets the data saver`, async ({ page }) => {
    await page.setViewportSize(size);
    await login(page, demoUser({ personal: true }));
    await page.locator('#open-settings').click();
    await expect(page.locator('body')).toHaveAttribute('data-screen', 'settings');
    await expect(page.locator('#data-saver-0')).toBeChecked();
    await page.locator('label[for="data-saver-96"]').tap();
    await expect(page.locator('#data-saver-note')).toContainText('96 kbit/s at most');
    await expectTouchTargets(page);
    await expectNoSidewaysScroll(page);
    await screenshot(page, `40-settings-${size.width}x${size.height}`);
  });
}

test('songs stream with br= once the data saver is on, seeks too; the next user has it off', async ({ page }) => {
  const alice = demoUser({ personal: true });
  await login(page, alice);
  expect((await playSong(page, 0)).has('br')).toBe(false);

  await page.goto('/3rdparty/Tunora/webUI/#/settings');
  await page.locator('label[for="data-saver-128"]').tap();
  const capped = await playSong(page, 1);
  expect(capped.get('br')).toBe('128');
  await page.locator('#mini-player a.mini-open').click();
  const seeked = nextStream(page);
  await page.locator('#seek').fill('30');
  expect([(await seeked).get('t'), (await seeked).get('br')]).toEqual(['30', '128']);

  // Kept across a reload, for this user.
  await page.reload();
  await page.goto('/3rdparty/Tunora/webUI/#/settings');
  await expect(page.locator('#data-saver-128')).toBeChecked();
  await page.goto('/3rdparty/Tunora/webUI/#/');
  await logout(page);
  await login(page, demoUser({ personal: false }));
  expect((await playSong(page, 0)).has('br')).toBe(false);
  await page.goto('/3rdparty/Tunora/webUI/#/settings');
  await expect(page.locator('#data-saver-0')).toBeChecked();

  // A station is no song to re-encode.
  await page.goto('/3rdparty/Tunora/webUI/#/settings');
  await page.locator('label[for="data-saver-96"]').tap();
  await page.goto('/3rdparty/Tunora/webUI/#/browse/inetradio_favorite');
  const station = page.waitForRequest((request) => /\/radio\/[a-z]+\.mp3/.test(request.url()));
  await page.locator('#browse-list > li[data-kind="station"]').first().locator('button.row-main').tap();
  expect(new URL((await station).url()).search).toBe('');
});
