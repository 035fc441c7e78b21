// Hearts for albums and artists: the heart on an album's and an artist's
// screen is the API's star (getStarred2 lists it, an app's unstar clears
// it), and Favourites lists the starred albums and artists above the songs.
const { test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');
const { apiApp } = require('./support/api_app');

const user = demoUser({ personal: false });

// Opens the nth group of a browse list; its label and value.
async function openGroup(page, by, nth) {
  await page.goto(`/3rdparty/Tunora/webUI/#/browse/${by}`);
  const link = page.locator('#browse-list > li a.row').nth(nth);
  const label = (await link.locator('.row-title').textContent()).trim();
  const value = await link.getAttribute('data-value');
  await link.click();
  await expect(page.locator('#browse-list > li.playable').first()).toBeVisible();
  return { label, value };
}

const starredNames = async (api) => {
  const { starred2 } = await api('getStarred2');
  return [(starred2.album || []).map((album) => album.name), (starred2.artist || []).map((artist) => artist.name)];
};

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} a heart stars an album and an artist for the page and the apps`,
       async ({ page }) => {
    const api = await apiApp(user, 'stars scenario');
    // The same user runs at both sizes: start with nothing starred.
    const { starred2 } = await api('getStarred2');
    for (const album of starred2.album || []) await api('unstar', { albumId: album.id });
    for (const artist of starred2.artist || []) await api('unstar', { artistId: artist.id });
    await page.setViewportSize(size);
    await login(page, user);

    const heart = page.locator('#group-heart');
    const album = await openGroup(page, 'musiclib_music_album', 1);
    await expect(heart).toHaveAttribute('aria-pressed', 'false');
    await heart.click();
    await expect(heart).toHaveAttribute('aria-pressed', 'true');
    await expectTouchTargets(page);
    await expectNoSidewaysScroll(page);
    await screenshot(page, `44-album-heart-${size.width}x${size.height}`);

    const artist = await openGroup(page, 'musiclib_music_aa', 0);
    await expect(heart).toHaveAttribute('aria-pressed', 'false');
    await heart.click();
    await expect(heart).toHaveAttribute('aria-pressed', 'true');
    await expect.poll(() => starredNames(api)).toEqual([[album.label], [artist.label]]);

    await page.goto('/3rdparty/Tunora/webUI/#/listening/favourites');
    const albums = page.locator('#starred-albums > li a.row');
    const artists = page.locator('#starred-artists > li a.row');
    await expect(albums).toHaveCount(1);
    await expect(albums.first()).toHaveAttribute('data-value', album.value);
    await expect(albums.first().locator('.row-title')).toHaveText(album.label);
    await expect(artists).toHaveCount(1);
    await expect(artists.first().locator('.row-title')).toHaveText(artist.label);
    await expectTouchTargets(page);
    await expectNoSidewaysScroll(page);
    await screenshot(page, `45-favourite-groups-${size.width}x${size.height}`);
    // A starred album opens from Favourites, its heart still full.
    await albums.first().click();
    await expect(page.locator('#browse-list > li.playable').first()).toBeVisible();
    await expect(heart).toHaveAttribute('aria-pressed', 'true');

    // An app's unstar is the page's too; the page's unstar the app's.
    const { starred2: now } = await api('getStarred2');
    await api('unstar', { albumId: now.album[0].id });
    await page.reload();
    await expect(heart).toHaveAttribute('aria-pressed', 'false');
    await openGroup(page, 'musiclib_music_aa', 0);
    await expect(heart).toHaveAttribute('aria-pressed', 'true');
    await heart.click();
    await expect(heart).toHaveAttribute('aria-pressed', 'false');
    await expect.poll(() => starredNames(api)).toEqual([[], []]);
  });
}
