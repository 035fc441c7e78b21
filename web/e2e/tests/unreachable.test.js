// The phone loses the network while a song plays: the song plays on from
// what the browser already holds, a list that cannot load offers to try
// again, and a seek that cannot reach the server waits and goes on at its
// place once the phone is back online.
const { test, expect, screenshot, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const audioTime = (page) => page.evaluate(() => document.getElementById('audio').currentTime);

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} an unreachable server leaves the song playing and a way to retry`, async ({ page, context }) => {
    page.expectedErrors = [/ERR_INTERNET_DISCONNECTED/];
    await page.setViewportSize(size);
    await login(page, demoUser({ personal: false }));
    await page.locator('a.menu-row[data-id="musiclib_music_album"]').click();
    await page.locator('#browse-list li a').first().click();
    await page.locator('#browse-list li[data-kind="song"] button.row-main').first().click();
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
    // The whole song is in the browser (NETWORK_IDLE) before the network goes.
    await expect.poll(() => page.evaluate(() => document.getElementById('audio').networkState),
                      { timeout: 30_000 }).toBe(1);

    await context.setOffline(true);
    const before = await audioTime(page);
    await expect.poll(() => audioTime(page)).toBeGreaterThan(before + 1);
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');

    // A seek needs the server: the player waits at that place.
    await page.locator('#mini-player a.mini-open').click();
    await page.locator('#seek').fill('20');
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'error');
    await expect(page.locator('#toast')).toContainText('goes on when the connection is back');

    // A list that cannot load says why and offers to ask again.
    await page.goto(page.url().replace(/#.*$/, '#/browse/musiclib_music_genre'));
    const status = page.locator('.browse .status');
    await expect(status).toContainText('cannot be reached');
    const retry = status.getByRole('button', { name: 'Try again' });
    await expect(retry).toBeInViewport();
    await screenshot(page, `61-unreachable-${size.width}x${size.height}`);

    // Back online, the player goes on by itself from the place it was asked
    // for, and the list loads with one tap.
    const resumed = page.waitForResponse((response) => /\/stream\.cgi\?/.test(response.url())
      && new URL(response.url()).searchParams.get('t') === '20');
    await context.setOffline(false);
    expect([200, 206]).toContain((await resumed).status());
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
    await retry.tap();
    await expect(page.locator('#browse-list li').first()).toBeVisible();
    await expect(status).not.toContainText('cannot be reached');
  });
}
