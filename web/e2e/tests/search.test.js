// Search on the home screen: results come as you type, after a pause, and
// each one plays or opens; a user's personal songs are found for that
// user only.
const { test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login, logout } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const SEARCH = /\/search\.cgi\?/;

function countSearches(page) {
  const asked = [];
  page.on('request', (request) => {
    if (SEARCH.test(request.url())) asked.push(new URL(request.url()).searchParams.get('q'));
  });
  return asked;
}

const titles = (list) => list.locator('.row-title').allTextContents();

test('typing asks once after a pause; a found song plays the found songs, an album opens, back returns',
     async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  const asked = countSearches(page);
  const field = page.getByRole('searchbox', { name: 'Search' });
  // Keys closer together than the pause the page waits for.
  await field.pressSequentially('lanterns', { delay: 40 });
  const songs = page.locator('#search-songs > li');
  await expect(songs).toHaveCount(2);
  expect(asked).toEqual(['lanterns']);
  expect((await titles(page.locator('#search-songs'))).sort()).toEqual(['Harbour Walk', 'Morning Light']);
  await expect(page.locator('#search-artists .row-title')).toHaveText(['The Lanterns']);
  await expect(page.locator('#root-menu')).toBeHidden();
  await expectTouchTargets(page);
  await expectNoSidewaysScroll(page);
  await screenshot(page, '26-search-results');

  // More typing calls off nothing already shown and finds the new words; case does not matter.
  await field.fill('');
  await expect(page.locator('#root-menu')).toBeVisible();
  await field.pressSequentially('CITY', { delay: 40 });
  await expect(page.locator('#search-albums .row-title')).toHaveText(['City Lines']);
  const cityIds = await songs.evaluateAll((rows) => rows.map((row) => row.dataset.id));
  expect(cityIds.length).toBe(2);
  await songs.nth(1).locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await expect(songs.nth(1)).toHaveClass(/current/);
  await page.goto('/3rdparty/Tunora/webUI/#/queue');
  // The queue screen is drawn in the hash change's own event, after goto returns.
  await expect(page.locator('body')).toHaveAttribute('data-screen', 'queue');
  expect(await page.locator('#queue-list > li').evaluateAll((rows) => rows.map((row) => row.dataset.id)))
    .toEqual(cityIds);

  await page.goBack();
  await expect(field).toHaveValue('CITY');
  await page.locator('#search-albums a.row').first().click();
  await expect(page.locator('#title')).toHaveText('City Lines');
  await expect(page.locator('#browse-list > li[data-kind="song"]')).toHaveCount(2);
  await page.locator('#back').click();
  await expect(page.locator('#search-albums .row-title')).toHaveText(['City Lines']);

  await field.fill('no such words here');
  await expect(page.locator('#search-status')).toHaveText('Nothing found.');
});

test("a personal song is found by its owner only", async ({ page }) => {
  await login(page, demoUser({ personal: true }));
  const field = page.getByRole('searchbox', { name: 'Search' });
  await field.fill('kitchen');
  await expect(page.locator('#search-songs .row-title')).toHaveText(['Kitchen Waltz']);
  await expect(page.locator('#search-songs > li')).toHaveAttribute('data-id', /^PersonalLibrary_/);
  await logout(page);

  await login(page, demoUser({ personal: false }));
  await page.getByRole('searchbox', { name: 'Search' }).fill('kitchen');
  await expect(page.locator('#search-status')).toHaveText('Nothing found.');
  await expect(page.locator('#search-songs > li')).toHaveCount(0);
});
