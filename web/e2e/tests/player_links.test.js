// From a song to its album and artist: their names on the player and the
// song menu's "Go to album" and "Go to artist" open those screens, which
// hold the song.
const { test, expect, login, expectTouchTargets } = require('./support/phone');
const { demoUser } = require('./support/appliance');

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} the player's album and artist and the song menu open them`, async ({ page }) => {
    await page.setViewportSize(size);
    await login(page, demoUser({ personal: false }));
    await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
    const songs = page.locator('#browse-list > li[data-kind="song"]');
    await expect(songs.nth(1)).toBeVisible();
    const song = songs.nth(1);
    const id = await song.getAttribute('data-id');
    await song.locator('button.row-main').tap();
    await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');

    await page.goto('/3rdparty/Tunora/webUI/#/player');
    const album = page.locator('#track-album a');
    const artist = page.locator('#track-artist a');
    const albumName = (await album.textContent()).trim();
    const artistName = (await artist.textContent()).trim();
    expect(albumName).not.toBe('');
    await expectTouchTargets(page);
    const opensWithTheSong = async (name) => {
      await expect(page.locator('#title')).toHaveText(name);
      await expect(page.locator(`#browse-list > li[data-kind="song"][data-id="${id}"]`)).toBeVisible();
    };
    await album.tap();
    await opensWithTheSong(albumName);
    await page.goBack();
    await artist.tap();
    await opensWithTheSong(artistName);

    for (const [choice, name] of [['Go to album', albumName], ['Go to artist', artistName]]) {
      await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
      await page.locator(`#browse-list > li[data-id="${id}"] button.more`).tap();
      await page.locator('dialog.sheet').getByRole('button', { name: choice, exact: true }).tap();
      await opensWithTheSong(name);
    }
  });
}
