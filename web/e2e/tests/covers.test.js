// Covers in lists and on the player, asked for at the size the element
// shows them in the screen's own pixels.
const { test, expect, screenshot, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const WEB_UI = '/3rdparty/Tunora/webUI/';

// Each loaded cover of the list: the size asked, the size shown and the size it came in.
function covers(page, selector) {
  return page.locator(selector).evaluateAll((images) => images.map((image) => ({
    // A cover the page has not given its address yet is still loading.
    asked: image.src ? Number(new URL(image.src).searchParams.get('size')) : 0,
    shown: image.getBoundingClientRect().width,
    natural: image.naturalWidth,
    complete: Boolean(image.src) && image.complete,
  })));
}

async function loadedCovers(page, selector) {
  await expect.poll(async () => (await covers(page, selector)).every((cover) => cover.complete && cover.natural > 0))
    .toBe(true);
  return covers(page, selector);
}

test('album rows and song rows show covers asked for at 44 px times the pixel ratio', async ({ page }) => {
  await login(page, demoUser({ personal: true }));
  for (const way of ['musiclib_music_album', 'musiclib_music_all']) {
    await page.goto(`${WEB_UI}#/browse/${way}`);
    await expect(page.locator('#browse-list > li').nth(3)).toBeVisible();
    const found = await loadedCovers(page, '#browse-list img.thumb');
    expect(found.length, way).toBeGreaterThanOrEqual(3);
    for (const cover of found) {
      expect(cover.shown).toBe(44);
      expect(cover.asked).toBe(88);
    }
    // The songs' own pictures come scaled to what was asked (the default
    // picture of a song without one comes as it is).
    expect(found.filter((cover) => cover.natural === 88).length, way).toBeGreaterThanOrEqual(3);
  }
  await page.goto(`${WEB_UI}#/browse/musiclib_music_album`);
  await loadedCovers(page, '#browse-list img.thumb');
  await screenshot(page, '29-albums-with-covers');
});

test.describe('on a 3x screen', () => {
  test.use({ deviceScaleFactor: 3 });

  test("the player's cover is asked for at three times the size it shows", async ({ page }) => {
    await login(page, demoUser({ personal: false }));
    await page.goto(`${WEB_UI}#/browse/musiclib_music_album`);
    await page.locator('#browse-list a.row').filter({ hasText: 'City Lines' }).click();
    await page.locator('#browse-list > li[data-kind="song"] button.row-main').first().tap();
    const thumbs = await loadedCovers(page, '#browse-list img.thumb');
    expect(thumbs.map((cover) => cover.asked)).toEqual([132, 132]);
    await page.locator('#mini-player a.mini-open').click();
    const [cover] = await loadedCovers(page, '#cover');
    expect(cover.asked).toBe(Math.min(1024, Math.ceil(cover.shown * 3)));
    expect(cover.asked).toBeGreaterThan(600);
    // As sharp as the picture allows: the demo's pictures are 320 px.
    expect(cover.natural).toBeGreaterThanOrEqual(Math.min(cover.asked, 320));
  });
});
