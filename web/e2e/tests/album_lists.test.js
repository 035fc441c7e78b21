// The home screen's album lists: a row of covers for recently added, the
// newest releases, the most played and random albums, each heading opening
// its whole list, each cover and each list's album opening the album.
const { test, expect, login, expectNoSidewaysScroll, expectTouchTargets } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const WEB_UI = '/3rdparty/Tunora/webUI/';
const LISTS = [
  ['musiclib_music_latestalbum', 'Recently added'],
  ['musiclib_albums_year', 'Newest releases'],
  ['musiclib_albums_frequent', 'Most played'],
  ['musiclib_albums_random', 'Random albums'],
];

// One play of the library's last song, so the user has a most played album
// (the first songs' counts are another scenario's, on the same appliance).
async function playOnce(page) {
  return page.evaluate(async (folder) => {
    const list = (offset) => fetch(`${folder}browse.cgi?by=musiclib_music_all&limit=1&offset=${offset}`);
    const { total } = await (await list(0)).json();
    const song = (await (await list(total - 1)).json()).items[0];
    const answer = await fetch(`${folder}listening.cgi`, {
      method: 'POST', body: new URLSearchParams({ id: song.id, scrobble: 'played' }) });
    if (!answer.ok) throw new Error(`scrobble answered ${answer.status}`);
    return song.album;
  }, WEB_UI);
}

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} each album list opens from the home screen, and an album from it`,
       async ({ page }) => {
    await page.setViewportSize(size);
    await login(page, demoUser({ personal: false }));
    const played = await playOnce(page);
    // The home screen drew its lists at the login, before that play.
    await page.reload();
    for (const [by] of LISTS) {
      await expect(page.locator(`.album-shelf[data-by="${by}"] a.tile img.tile-cover`).first(), by).toBeVisible();
    }
    await expect(page.locator('.album-shelf[data-by="musiclib_albums_frequent"] a.tile')
      .getByText(played, { exact: true }).first()).toBeVisible();
    await expectNoSidewaysScroll(page);
    await expectTouchTargets(page);

    // A cover on the home screen opens its album.
    const tile = page.locator('.album-shelf[data-by="musiclib_music_latestalbum"] a.tile').first();
    const tileName = (await tile.locator('.tile-title').textContent()).trim();
    await tile.click();
    await expect(page.locator('#title')).toHaveText(tileName);
    await expect(page.locator('#browse-list > li.playable').first()).toBeVisible();
    await page.locator('#back').click();

    for (const [by, label] of LISTS) {
      await page.locator(`.album-shelf[data-by="${by}"] a.shelf-heading`).click();
      await expect(page.locator('#title')).toHaveText(label);
      const group = page.locator('#browse-list > li a.row').first();
      await expect(group.locator('img.thumb'), `a cover in ${label}`).toBeVisible();
      await expect(page.locator('.browse .status')).toHaveText(/\d+ items?/);
      const name = (await group.locator('.row-title').textContent()).trim();
      await group.click();
      await expect(page.locator('#title')).toHaveText(name);
      await expect(page.locator('#browse-list > li.playable').first(), `songs of ${label} / ${name}`).toBeVisible();
      await page.locator('#back').click();
      await expect(page.locator('#title')).toHaveText(label);
      await page.locator('#back').click();
      await expect(page.locator('#root-menu > li')).toHaveCount(8);
    }
  });
}
