// Creating playlists from the phone: the server picks a free name and the
// page shows the one it picked.
const { test, expect, screenshot, expectTouchTargets, login } = require('./support/phone');
const { demoUser, findFiles } = require('./support/appliance');

async function create(page, name, where) {
  await page.locator('#playlist-name').fill(name);
  await page.locator(where === 'shared' ? 'label[for="where-shared"]' : 'label[for="where-personal"]').click();
  const [answer] = await Promise.all([
    page.waitForResponse((response) => response.url().endsWith('/playlist.cgi')),
    page.getByRole('button', { name: 'Create' }).click(),
  ]);
  expect(answer.status()).toBe(200);
  return page.locator('#created-playlists .playlist-name').last();
}

test('"Mix" created twice gives "Mix" and "Mix(1)", and a shared one lands in the shared folder', async ({ page }) => {
  const alice = demoUser({ personal: true });
  await login(page, alice);
  await page.locator('#new-playlist').click();
  await expectTouchTargets(page);

  // Names the server would refuse never reach it.
  let asked = false;
  page.on('request', (request) => { if (request.url().endsWith('/playlist.cgi')) asked = true; });
  const refused = [
    ['', 'Give the playlist a name.'],
    ['../Mix', "A playlist name cannot start with '.' or hold '/' or '\\'."],
    ['Road/Mix', "A playlist name cannot start with '.' or hold '/' or '\\'."],
  ];
  for (const [name, message] of refused) {
    await page.locator('#playlist-name').fill(name);
    await page.getByRole('button', { name: 'Create' }).click();
    await expect(page.getByRole('alert')).toHaveText(message);
  }
  expect(asked).toBe(false);

  expect(findFiles('Mix.m3u')).toEqual([]);
  await expect(await create(page, 'Mix', 'personal')).toHaveText('Mix');
  await expect(await create(page, 'Mix', 'personal')).toHaveText('Mix(1)');
  const first = findFiles('Mix.m3u');
  const second = findFiles('Mix(1).m3u');
  expect(first).toHaveLength(1);
  expect(second).toHaveLength(1);
  expect(first[0].replace(/[^/]+$/, '')).toBe(second[0].replace(/[^/]+$/, ''));
  expect(first[0]).toMatch(/\/playlists\/Mix\.m3u$/);

  // Every run starts on a freshly seeded appliance, so the name is free.
  const sharedName = 'Party';
  await expect(await create(page, sharedName, 'shared')).toHaveText(sharedName);
  const shared = findFiles(`${sharedName}.m3u`);
  expect(shared).toHaveLength(1);
  expect(shared[0].startsWith(require('fs').realpathSync('/var/services/music'))).toBe(true);
  await expect(page.locator('#created-playlists .row-detail').last()).toHaveText('Created in shared playlists');
  await screenshot(page, '12-new-playlist');
});
