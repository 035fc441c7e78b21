// Logging in and out on the phone, and the two menus between.
const fs = require('fs');
const path = require('path');
const { test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const ROOT_ICONS = [
  ['musiclib_music_all', 'audio_default_songs.png'],
  ['musiclib_music_file', 'icon_folder_96.png'],
  ['musiclib_music_album', 'icon_album_96.png'],
  ['musiclib_music_aa', 'icon_artist_96.png'],
  ['musiclib_music_ca', 'icon_composer_96.png'],
  ['musiclib_music_genre', 'icon_genre_96.png'],
  ['musiclib_random', 'icon_shuffle_96.png'],
  ['musiclib_music_latestalbum', 'icon_recently_added_96.png'],
];
const RADIO_ICONS = [
  ['inetradio_sc', 'icon_radio_96.png'],
  ['inetradio_userdefined', 'icon_personal_playlist_96.png'],
  ['inetradio_favorite', 'icon_favorite_96.png'],
];

async function menuRows(list) {
  return list.locator('a.menu-row').evaluateAll((rows) => rows.map((row) => {
    const icon = row.querySelector('img');
    return {
      id: row.dataset.id,
      label: row.textContent.trim(),
      icon: new URL(icon.src).pathname,
      loaded: icon.complete && icon.naturalWidth > 0,
    };
  }));
}

test('a wrong password is refused, a right one sets cookie "id" and shows both menus; logout ends the session',
     async ({ page, context, baseURL }) => {
  const alice = demoUser({ personal: true });
  await page.setViewportSize({ width: 375, height: 812 });

  await page.goto('/');
  await expect(page).toHaveURL(/\/3rdparty\/Tunora\/webUI\/(index\.html)?#\/login$/);
  await expectTouchTargets(page);
  await screenshot(page, '01-login');

  page.expectedErrors.push(/status of 401/);
  await page.locator('#login-user').fill(alice.user);
  await page.locator('#login-password').fill(`${alice.password}-wrong`);
  await page.getByRole('button', { name: 'Log in' }).click();
  await expect(page.getByRole('alert')).toHaveText('The user name or password is wrong.');
  expect((await context.cookies()).filter((cookie) => cookie.name === 'id')).toEqual([]);
  await screenshot(page, '02-login-refused');

  await page.locator('#login-password').fill(alice.password);
  const [loginRequest] = await Promise.all([
    page.waitForRequest((request) => request.url().endsWith('/login.cgi')),
    page.getByRole('button', { name: 'Log in' }).click(),
  ]);
  // The same-origin check of the server relies on these.
  const sent = await loginRequest.allHeaders();
  expect(sent.origin).toBe(new URL(baseURL).origin);
  expect(sent['sec-fetch-site']).toBe('same-origin');

  await expect(page.locator('#root-menu > li')).toHaveCount(8);
  const cookies = (await context.cookies()).filter((cookie) => cookie.name === 'id');
  expect(cookies).toHaveLength(1);
  expect(cookies[0].value).toMatch(/^[.0-9A-Za-z]{13}$/);
  expect(cookies[0].path).toBe('/3rdparty/Tunora/webUI');
  // Out of the page's reach and sent with its own requests only; Secure
  // needs TLS, which this server does not speak.
  expect(cookies[0].httpOnly).toBe(true);
  expect(cookies[0].sameSite).toBe('Strict');
  expect(cookies[0].secure).toBe(false);
  expect(await page.evaluate(() => document.cookie)).not.toMatch(/(^|;\s*)id=/);
  const sessionId = cookies[0].value;

  const rootRows = await menuRows(page.locator('#root-menu'));
  expect(rootRows.map((row) => [row.id, row.icon.split('/').pop()])).toEqual(ROOT_ICONS);
  const radioRows = await menuRows(page.locator('#radio-menu'));
  expect(radioRows.map((row) => [row.id, row.icon.split('/').pop()])).toEqual(RADIO_ICONS);
  for (const row of [...rootRows, ...radioRows]) {
    expect(row.label, `label of ${row.id}`).not.toBe('');
    expect(row.label, `label of ${row.id}`).not.toBe(row.id);
    expect(row.icon).toBe(`/3rdparty/Tunora/images/_1x/${row.icon.split('/').pop()}`);
    expect(row.loaded, `icon of ${row.id} loaded`).toBe(true);
  }
  await expectTouchTargets(page);
  await expectNoSidewaysScroll(page);
  await screenshot(page, '03-home');

  // A reload keeps the session: the page asks session.cgi, not the login.
  await page.reload();
  await expect(page.locator('#root-menu > li')).toHaveCount(8);
  await expect(page.locator('.greeting')).toContainText(alice.user);

  await page.getByRole('button', { name: 'Log out' }).click();
  await expect(page.locator('#login-user')).toBeVisible();
  await expect(page.getByRole('alert')).toHaveText('You are logged out.');
  expect((await context.cookies()).filter((cookie) => cookie.name === 'id')).toEqual([]);

  // The old id is dead on the server, not only forgotten by the browser.
  const afterLogout = await page.request.get('/3rdparty/Tunora/webUI/session.cgi', {
    headers: { Cookie: `id=${sessionId}` },
  });
  expect(afterLogout.status()).toBe(401);
  expect((await afterLogout.json()).error).toBeTruthy();
});

test('the page never reads the cookie', () => {
  const www = path.join(__dirname, '..', '..', 'www');
  const scripts = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (/\.(m?js|html)$/.test(entry.name)) scripts.push(file);
    }
  };
  walk(www);
  expect(scripts.length).toBeGreaterThan(0);
  const readers = scripts.filter((file) => /document\s*\.\s*cookie/.test(fs.readFileSync(file, 'utf8')));
  expect(readers.map((file) => path.relative(www, file))).toEqual([]);
});

test('a session that ends on the server sends the phone back to the login', async ({ page, context }) => {
  await login(page, demoUser({ personal: false }));
  page.expectedErrors.push(/status of 401/);
  const [cookie] = (await context.cookies()).filter((entry) => entry.name === 'id');
  await context.addCookies([{ ...cookie, value: 'forged.id.000' }]);
  await page.locator('a.menu-row[data-id="musiclib_music_all"]').click();
  await expect(page.locator('#login-user')).toBeVisible();
  await expect(page.getByRole('alert')).toHaveText('Your session has ended. Please log in again.');
});

test('a session ended elsewhere while the player is open sends the phone to the login at the next song',
     async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  page.expectedErrors.push(/status of 401/);
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
  await page.locator('#browse-list > li[data-kind="song"]').first().locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.locator('#mini-player a.mini-open').click();
  await expect(page.locator('#cover')).toBeVisible();
  // Logged out on the server behind the page's back, as another tab or a
  // 33rd login would.
  const status = await page.evaluate(async () => (await fetch('logout.cgi', { method: 'POST' })).status);
  expect(status).toBe(200);
  await page.locator('#next').click();
  await expect(page.locator('#login-user')).toBeVisible();
  await expect(page.getByRole('alert')).toHaveText('Your session has ended. Please log in again.');
  await expect(page.locator('#toast')).not.toContainText('could not start');
  await expect(page.locator('#mini-player')).toBeHidden();
});

test('a screen asked for while the page still checks its session shows once the check answers', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  // A slow server (the emulated programs, a busy appliance) answers the
  // check late; the address changes meanwhile.
  await page.route('**/session.cgi', async (route) => {
    await new Promise((resolve) => { setTimeout(resolve, 1500); });
    await route.continue();
  });
  await page.reload();
  await page.goto('/3rdparty/Tunora/webUI/#/settings');
  await expect(page.locator('body')).toHaveAttribute('data-screen', 'settings');
  await expect(page).toHaveURL(/#\/settings$/);
  await page.unroute('**/session.cgi');
});
