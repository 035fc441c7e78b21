// The sleep timer on the player: after a number of minutes it pauses what
// plays, turned off it does nothing, and "At the end of this song" lets the
// song end and waits, paused, at the next one. The page's clock is driven
// by the test; the music plays in real time.
const { test, expect, screenshot, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const WEB_UI = '/3rdparty/Tunora/webUI/';

async function choose(page, label) {
  await page.locator('#sleep-timer').tap();
  await page.locator('dialog.sheet').getByRole('button', { name: label, exact: true }).tap();
  await expect(page.locator('dialog.sheet')).toHaveCount(0);
}

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} the sleep timer pauses after its minutes or at the song's end`,
       async ({ page }) => {
    await page.clock.install();
    await page.setViewportSize(size);
    await login(page, demoUser({ personal: false }));
    await page.goto(`${WEB_UI}#/browse/musiclib_music_all`);
    const songs = page.locator('#browse-list > li[data-kind="song"]');
    const secondTitle = (await songs.nth(1).locator('.row-title').textContent()).trim();
    await songs.first().locator('button.row-main').tap();
    await page.locator('#mini-player a.mini-open').click();
    const state = page.locator('body');
    const button = page.locator('#sleep-timer');
    await expect(state).toHaveAttribute('data-player-state', 'playing');
    await expect(button).toHaveText('Sleep');
    await expect(button).toBeInViewport({ ratio: 1 });

    // Turned off, it does nothing.
    await choose(page, '30 minutes');
    await expect(button).toHaveText('30 min');
    await choose(page, 'Turn off');
    await expect(button).toHaveText('Sleep');
    await page.clock.fastForward('31:00');
    await expect(state).toHaveAttribute('data-player-state', 'playing');

    await choose(page, '15 minutes');
    await expect(button).toHaveAttribute('aria-label', 'Sleep timer: 15 minutes left');
    await page.clock.fastForward('14:30');
    await expect(button).toHaveText('1 min');
    await expect(state).toHaveAttribute('data-player-state', 'playing');
    await page.clock.fastForward('00:31');
    await expect(state).toHaveAttribute('data-player-state', 'paused');
    const toast = page.locator('#toast');
    await expect(toast).toContainText('The sleep timer paused the music.');
    await expect(button).toHaveText('Sleep');
    await expect(toast).not.toHaveClass(/shown/);

    // At the song's end: the song plays out, and the next one waits.
    await page.locator('#play').tap();
    await expect(state).toHaveAttribute('data-player-state', 'playing');
    await choose(page, 'At the end of this song');
    await expect(button).toHaveText('Song end');
    await screenshot(page, `62-sleep-timer-${size.width}x${size.height}`);
    const duration = await page.locator('#seek').getAttribute('max');
    await page.locator('#seek').fill(String(Number(duration) - 2));
    await expect(page.locator('#track-title')).toHaveText(secondTitle, { timeout: 30_000 });
    await expect(state).toHaveAttribute('data-player-state', 'paused');
    await expect(page.locator('#elapsed')).toHaveText('0:00');
    await expect(button).toHaveText('Sleep');
    await expect(toast).toHaveClass(/shown/);
    await expect(toast).toContainText('The sleep timer paused the music.');
    // Play goes on with that next song.
    await page.locator('#play').tap();
    await expect(state).toHaveAttribute('data-player-state', 'playing');
  });
}
