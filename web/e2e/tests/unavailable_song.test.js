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
  // From an empty queue: what an earlier session kept is no part of this.
  await page.goto('/3rdparty/Tunora/webUI/#/queue');
  const clear = page.locator('#clear-queue');
  if (await clear.isVisible()) await clear.click();
  await page.goto('/3rdparty/Tunora/webUI/#/');
  await page.locator('a.menu-row[data-id="musiclib_music_all"]').click();
  const songs = page.locator('#browse-list li[data-kind="song"]:not([data-id^="PersonalLibrary_"])');
  await expect(songs.nth(2)).toBeVisible();
  const ids = await Promise.all([0, 1, 2].map((at) => songs.nth(at).getAttribute('data-id')));
  const titles = await Promise.all([0, 1, 2].map(async (at) => (await songs.nth(at).locator('.row-title').textContent()).trim()));
  const files = ids.map((id) => songFile(alice.user, id));
  const moved = [];
  const away = (at) => {
    fs.renameSync(files[at], `${files[at]}.away`);
    moved.push(at);
  };
  const streamOf = (at) => page.waitForResponse((response) => STREAM.test(response.url())
    && new URL(response.url()).searchParams.get('id') === ids[at] && response.request().method() === 'GET');
  try {
    // Gone before it was queued, and gone after (a kept queue): both are
    // passed over, the second once the server answers 404 for it.
    away(0);
    await addToQueue(page, songs.nth(0));
    await addToQueue(page, songs.nth(1));
    await addToQueue(page, songs.nth(2));
    away(1);
    // The player's load of it and the check that follows fail on purpose.
    page.expectedErrors.push(/the server responded with a status of 404/);
    const third = streamOf(2);
    await page.locator('#mini-toggle').tap();
    await expect(page.locator('#toast')).toContainText(`“${titles[1]}” is not available.`);
    expect([200, 206]).toContain((await third).status());
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
    await expect(page.locator('#mini-detail')).toContainText('3 of 3');
    await expect(page.locator('#mini-detail')).not.toContainText('Live radio');

    await page.locator('#mini-player a.mini-open').click();
    await expect(page.locator('#track-title')).toHaveText(titles[2]);
    await expect(page.locator('#seek')).toBeVisible();
    await page.locator('a.queue-link').click();
    const rows = page.locator('#queue-list > li');
    for (const at of [0, 1]) {
      await expect(rows.nth(at)).toContainText('Not available');
      await expect(rows.nth(at)).not.toContainText('Radio');
    }
    await screenshot(page, '60-unavailable-songs-passed-over');
  } finally {
    for (const at of moved) fs.renameSync(`${files[at]}.away`, files[at]);
  }
});
