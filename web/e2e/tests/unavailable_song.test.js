// A queued song whose file is gone: the player says it is not available
// and goes on with the next song, instead of showing it as a live station
// and stopping there.
const fs = require('fs');
const { test, expect, screenshot, login } = require('./support/phone');
const { demoUser, songFile } = require('./support/appliance');

const STREAM = /\/3rdparty\/Tunora\/webUI\/stream\.cgi\?/;

async function addToQueue(page, row) {
  await row.locator('button.more').tap();
  await page.locator('dialog.sheet').getByRole('button', { name: 'Add to queue', exact: true }).tap();
  await expect(page.locator('#toast')).toContainText('to the queue');
}

test('a song whose file is gone is passed over with a word, and the next one plays', async ({ page }) => {
  const alice = demoUser({ personal: true });
  await page.setViewportSize({ width: 390, height: 844 });
  await login(page, alice);
  await page.locator('a.menu-row[data-id="musiclib_music_all"]').click();
  const songs = page.locator('#browse-list li[data-kind="song"]:not([data-id^="PersonalLibrary_"])');
  await expect(songs.nth(1)).toBeVisible();
  const [goneId, nextId] = await Promise.all([0, 1].map((at) => songs.nth(at).getAttribute('data-id')));
  const [goneTitle, nextTitle] = await Promise.all(
    [0, 1].map(async (at) => (await songs.nth(at).locator('.row-title').textContent()).trim()));

  const file = songFile(alice.user, goneId);
  const away = `${file}.away`;
  fs.renameSync(file, away);
  try {
    await addToQueue(page, songs.nth(0));
    await addToQueue(page, songs.nth(1));
    const nextStream = page.waitForResponse((response) => STREAM.test(response.url())
      && new URL(response.url()).searchParams.get('id') === nextId);
    await page.locator('#mini-toggle').tap();
    await expect(page.locator('#toast')).toContainText(`“${goneTitle}” is not available.`);
    expect([200, 206]).toContain((await nextStream).status());
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
    await expect(page.locator('#mini-detail')).toContainText('2 of 2');
    await expect(page.locator('#mini-detail')).not.toContainText('Live radio');

    await page.locator('#mini-player a.mini-open').click();
    await expect(page.locator('#track-title')).toHaveText(nextTitle);
    await expect(page.locator('#seek')).toBeVisible();
    await page.locator('a.queue-link').click();
    const gone = page.locator('#queue-list > li').first();
    await expect(gone).toContainText('Not available');
    await expect(gone).not.toContainText('Radio');
    await screenshot(page, '60-unavailable-song-passed-over');
  } finally {
    fs.renameSync(away, file);
  }
});
