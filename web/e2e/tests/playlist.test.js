// Creating playlists from the phone: the server picks a free name and the
// page shows the one it picked.
const { test, expect, screenshot, expectTouchTargets, login, logout } = require('./support/phone');
const fs = require('fs');
const path = require('path');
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
  expect(shared[0].startsWith(fs.realpathSync('/var/services/music'))).toBe(true);
  await expect(page.locator('#created-playlists .row-detail').last()).toHaveText('Created in shared playlists');
  await screenshot(page, '12-new-playlist');
});

const WEB_UI = '/3rdparty/Tunora/webUI/';
const entryTitles = (page) => page.locator('#playlist-entries .row-title').allTextContents();

// choice: the sheet's button, which says "(shared)" after a shared playlist's name.
async function addToPlaylist(page, more, playlist, choiceName = playlist) {
  await more.click();
  await page.locator('dialog.sheet').getByRole('button', { name: 'Add to playlist…' }).click();
  const choice = page.locator('dialog.sheet').getByRole('button', { name: choiceName, exact: true });
  await expect(choice).toBeVisible();
  await screenshot(page, '32-add-to-playlist');
  // The answer itself, not the toast: the toast of the add before may still
  // show while this one is in flight, on a slow server (the emulated powerpc
  // programs) long enough for the next step to overtake it.
  const [answer] = await Promise.all([
    page.waitForResponse((response) => response.url().endsWith('/playlist.cgi')),
    choice.click(),
  ]);
  expect(answer.status()).toBe(200);
  await expect(page.locator('#toast')).toContainText(`to “${playlist}”`);
}

test('a playlist is made, filled from lists, opened, played, reordered, pruned, renamed and deleted; '
     + "another user's personal one is refused", async ({ page, playwright, baseURL }) => {
  const alice = demoUser({ personal: true });
  await login(page, alice);
  await page.locator('#all-playlists').click();
  await expect(page.locator('#title')).toHaveText('Playlists');
  await page.locator('#add-playlist').click();
  await expect(await create(page, 'Night drive', 'personal')).toHaveText('Night drive');

  // Three songs one by one from all songs, then a whole album.
  await page.goto(`${WEB_UI}#/browse/musiclib_music_all`);
  const songs = page.locator('#browse-list > li[data-kind="song"]');
  await expect(songs.nth(3)).toBeVisible();
  const allTitles = await songs.locator('.row-title').allTextContents();
  for (const at of [3, 0, 1]) await addToPlaylist(page, songs.nth(at).locator('button.more'), 'Night drive');
  await page.goto(`${WEB_UI}#/browse/musiclib_music_album`);
  await page.locator('#browse-list a.row').filter({ hasText: 'City Lines' }).click();
  await expect(page.locator('#browse-list > li[data-kind="song"]')).toHaveCount(2);
  const album = await page.locator('#browse-list .row-title').allTextContents();
  await addToPlaylist(page, page.locator('#list-more'), 'Night drive');

  // An entry written over the file share that names no song any more.
  const [file] = findFiles('Night drive.m3u');
  fs.appendFileSync(file, `${path.dirname(file)}/Gone.mp3\n`);

  await page.goto(`${WEB_UI}#/playlists`);
  const row = page.locator('#playlists-list a.row').filter({ hasText: 'Night drive' });
  await expect(row.locator('.count')).toHaveText('6');
  await row.click();
  const wanted = [allTitles[3], allTitles[0], allTitles[1], ...album];
  await expect(page.locator('#playlist-entries > li')).toHaveCount(6);
  expect(await entryTitles(page)).toEqual([...wanted, 'Not available']);
  await expect(page.locator('#playlist-entries > li').last()).toHaveAttribute('data-available', 'false');
  await expectTouchTargets(page);
  await screenshot(page, '27-playlist');

  // Play: the queue is the playlist's songs from its first, the unavailable one left out.
  await page.locator('#play-all').click();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await expect(page.locator('#playlist-entries > li').first()).toHaveClass(/current/);
  await expect(page.locator('#mini-detail')).toContainText('1 of 5');

  await page.locator('#edit-playlist').click();
  await screenshot(page, '28-playlist-editing');
  await page.getByRole('button', { name: 'Remove “Not available”' }).click();
  await expect.poll(() => entryTitles(page)).toEqual(wanted);
  await page.getByRole('button', { name: `Move “${wanted[0]}” down` }).click();
  const moved = [wanted[1], wanted[0], ...wanted.slice(2)];
  await expect.poll(() => entryTitles(page)).toEqual(moved);
  // A drag of the last entry to the top.
  const rows = page.locator('#playlist-entries > li');
  const grip = await rows.nth(4).locator('.grip').boundingBox();
  const top = await rows.nth(0).boundingBox();
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await page.mouse.down();
  await page.mouse.move(grip.x + grip.width / 2, top.y + 4, { steps: 8 });
  await page.mouse.up();
  const dragged = [moved[4], ...moved.slice(0, 4)];
  await expect.poll(() => entryTitles(page)).toEqual(dragged);
  await page.getByRole('button', { name: `Remove “${dragged[2]}”` }).click();
  const pruned = [dragged[0], dragged[1], ...dragged.slice(3)];
  await expect.poll(() => entryTitles(page)).toEqual(pruned);

  await page.locator('#rename-field').fill('Long drive');
  await page.locator('#rename-playlist').click();
  await expect(page.locator('#title')).toHaveText('Long drive');
  expect(findFiles('Long drive.m3u')).toHaveLength(1);
  expect(findFiles('Night drive.m3u')).toEqual([]);
  // What the server keeps, after a reload of the renamed playlist's address.
  await page.reload();
  await expect(page.locator('#playlist-entries > li')).toHaveCount(4);
  expect(await entryTitles(page)).toEqual(pruned);
  const value = decodeURIComponent(new URL(page.url()).hash.match(/^#\/playlists\/([^?]+)/)[1]);

  // Bob can neither open nor change it, on the page or by hand.
  const bobUser = demoUser({ personal: false });
  const bob = await playwright.request.newContext({ baseURL, extraHTTPHeaders: { Origin: new URL(baseURL).origin } });
  expect((await bob.post(`${WEB_UI}login.cgi`, { form: { user: bobUser.user, password: bobUser.password } }))
    .status()).toBe(200);
  const listed = await (await bob.get(`${WEB_UI}browse.cgi?by=playlists`)).json();
  expect(listed.items.map((item) => item.value)).not.toContain(value);
  const opened = await bob.get(`${WEB_UI}browse.cgi?${new URLSearchParams({ by: 'playlists', value })}`);
  expect(opened.status()).toBe(403);
  const changed = await bob.post(`${WEB_UI}playlist.cgi`, { form: { playlist: value, remove: '0' } });
  expect(changed.status()).toBe(403);
  await bob.dispose();

  page.once('dialog', (dialog) => dialog.accept());
  await page.locator('#edit-playlist').click();
  await page.locator('#delete-playlist').click();
  await expect(page.locator('#title')).toHaveText('Playlists');
  await expect(page.locator('#playlists-list a.row').filter({ hasText: 'Long drive' })).toHaveCount(0);
  expect(findFiles('Long drive.m3u')).toEqual([]);

  // On Bob's phone the address of Alice's playlist shows the refusal.
  await page.goto(`${WEB_UI}#/`);
  await logout(page);
  await login(page, bobUser);
  page.expectedErrors.push(/status of 403/);
  await page.goto(`${WEB_UI}#/playlists/library%2Falice%2FMix?label=Mix`);
  await expect(page.locator('.playlist-open .status')).not.toHaveText(/Loading|song/);
  await expect(page.locator('#playlist-entries > li')).toHaveCount(0);
});

test("another user's shared playlist offers no edits, refuses them by hand, and still takes additions", async ({ page }) => {
  const alice = demoUser({ personal: true });
  const bobUser = demoUser({ personal: false });
  await login(page, alice);
  await page.locator('#all-playlists').click();
  await page.locator('#add-playlist').click();
  await expect(await create(page, 'Team picks', 'shared')).toHaveText('Team picks');
  const value = 'shared/Team picks';
  const address = `${WEB_UI}#/playlists/${encodeURIComponent(value)}?label=Team+picks`;

  // Its creator is offered every change.
  await page.goto(address);
  await expect(page.locator('#playlist-entries')).toBeAttached();
  await expect(page.locator('#edit-playlist')).toBeVisible();
  await page.goto(`${WEB_UI}#/`);
  await logout(page);

  await login(page, bobUser);
  await page.goto(`${WEB_UI}#/browse/musiclib_music_all`);
  const songs = page.locator('#browse-list > li[data-kind="song"]');
  await expect(songs.nth(1)).toBeVisible();
  const titles = await songs.locator('.row-title').allTextContents();
  for (const at of [0, 1])
    await addToPlaylist(page, songs.nth(at).locator('button.more'), 'Team picks', 'Team picks (shared)');
  await page.goto(address);
  await expect.poll(() => entryTitles(page)).toEqual(titles.slice(0, 2));
  await expect(page.locator('#edit-playlist')).toBeHidden();
  await expect(page.locator('#rename-playlist')).toBeHidden();
  await expect(page.locator('#delete-playlist')).toBeHidden();
  await screenshot(page, '28b-shared-playlist-of-another');

  // What the page does not offer, the server refuses when sent by hand.
  const refused = [{ remove: '0' }, { move: '1', to: '0' }, { rename: 'Bobs now' }, { delete: '1' }];
  for (const change of refused) {
    const answer = await page.request.post(`${WEB_UI}playlist.cgi`, {
      form: { playlist: value, ...change },
      headers: { Origin: new URL(page.url()).origin },
    });
    expect(answer.status(), JSON.stringify(change)).toBe(403);
  }
  await page.reload();
  await expect.poll(() => entryTitles(page)).toEqual(titles.slice(0, 2));
  await expect(page.locator('#title')).toHaveText('Team picks');
});
