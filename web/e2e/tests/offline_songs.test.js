// "Keep on this phone": an album's songs and covers kept in the Cache API
// and answered by the service worker play, seek (by byte range) and go on
// to the next with the network off, the lock screen is told as online, and
// Settings shows them with their size and removes them. Over plain HTTP
// (no secure context) nothing is offered and Settings says why.
const { test, expect, screenshot, login, logout } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const WEB_UI = '/3rdparty/Tunora/webUI/';

async function openFirstAlbum(page) {
  await page.goto(`${WEB_UI}#/browse/musiclib_music_album`);
  const album = page.locator('#browse-list li a').first();
  const name = (await album.locator('.row-title').textContent()).trim();
  await album.click();
  await expect(page.locator('#list-more')).toBeVisible();
  return name;
}

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} a kept album plays, seeks and goes on offline, and is removed in Settings`,
       async ({ page, context }) => {
    // The range beyond the song's end is asked for on purpose.
    page.expectedErrors = [/ERR_INTERNET_DISCONNECTED/, /status of 416/];
    await page.setViewportSize(size);
    const user = demoUser({ personal: false });
    await login(page, user);
    const name = await openFirstAlbum(page);
    const titles = await page.locator('#browse-list li[data-kind="song"] .row-title').allTextContents();
    expect(titles.length).toBeGreaterThan(1);
    await page.locator('#list-more').tap();
    await page.locator('dialog.sheet').getByRole('button', { name: 'Keep on this phone' }).tap();
    await expect(page.locator('#toast')).toContainText(`Kept ${titles.length} songs on this phone`, { timeout: 60_000 });

    await page.goto(`${WEB_UI}#/settings`);
    const row = page.locator(`#kept-list li[data-name="${name}"]`);
    await expect(row).toContainText(`${titles.length} songs · `);
    await expect(row).toContainText(/\d+\.\d MB/);
    await expect(page.locator('#kept-note')).toContainText('Songs kept on this phone');

    // With the network gone, the album plays from the phone.
    await context.setOffline(true);
    await row.locator('button.row-main').tap();
    const state = page.locator('body');
    await expect(state).toHaveAttribute('data-player-state', 'playing');
    await page.locator('#mini-player a.mini-open').click();
    await expect(page.locator('#track-title')).toHaveText(titles[0].trim());
    await page.locator('#seek').fill('60');
    await expect.poll(() => page.evaluate(() => document.getElementById('audio').currentTime)).toBeGreaterThan(60);
    await expect(state).toHaveAttribute('data-player-state', 'playing');
    await expect(page.locator('#elapsed')).toHaveText(/^1:0\d$/);
    await page.locator('#next').tap();
    await expect(page.locator('#track-title')).toHaveText(titles[1].trim());
    await expect(state).toHaveAttribute('data-player-state', 'playing');
    // The lock screen is told as online, its picture from the phone too.
    const lock = await page.evaluate(async () => {
      const { metadata } = navigator.mediaSession;
      const art = metadata.artwork.at(-1);
      const picture = await fetch(art.src);
      return { title: metadata.title, picture: picture.status, type: picture.headers.get('Content-Type') };
    });
    expect(lock).toEqual({ title: titles[1].trim(), picture: 200, type: expect.stringMatching(/^image\//) });
    await screenshot(page, `63-kept-offline-${size.width}x${size.height}`);
    // A byte range is cut from the kept whole song; the page's own code is
    // never answered from a copy (an upgrade would be hidden behind it).
    const answers = await page.evaluate(async () => {
      const stream = new URL(document.getElementById('audio').src);
      const whole = await fetch(`stream.cgi?id=${encodeURIComponent(stream.searchParams.get('id'))}`);
      const size = (await whole.blob()).size;
      const part = await fetch(whole.url, { headers: { Range: 'bytes=100-199' } });
      const tail = await fetch(whole.url, { headers: { Range: 'bytes=-10' } });
      const beyond = await fetch(whole.url, { headers: { Range: `bytes=${size}-` } });
      const code = await fetch('app.js').then((answer) => answer.status, () => 'no answer');
      return {
        whole: whole.status, size, part: [part.status, part.headers.get('Content-Range'), (await part.blob()).size],
        tail: [tail.status, tail.headers.get('Content-Range')], beyond: beyond.status, code,
      };
    });
    expect(answers).toEqual({
      whole: 200, size: answers.size, part: [206, `bytes 100-199/${answers.size}`, 100],
      tail: [206, `bytes ${answers.size - 10}-${answers.size - 1}/${answers.size}`], beyond: 416, code: 'no answer',
    });
    expect(answers.size).toBeGreaterThan(10_000);

    await page.goto(`${WEB_UI}#/settings`);
    await row.getByRole('button', { name: `Remove “${name}” from this phone` }).tap();
    await expect(row).toHaveCount(0);
    await expect(page.locator('#kept-note')).toContainText('Nothing is kept on this phone');
    const left = await page.evaluate(async (who) => (await (await caches.open(`tunora-kept:${who}`)).keys()).length,
                                     user.user);
    expect(left).toBe(0);
    await context.setOffline(false);
  });
}

test('a song not kept streams with the worker in place, and after a logout the kept ones are not answered', async ({ page, context }) => {
  // The service worker's own fetch fails offline once nothing is answered from the phone.
  page.expectedErrors = [/ERR_INTERNET_DISCONNECTED/, /net::ERR_FAILED/];
  await login(page, demoUser({ personal: false }));
  await openFirstAlbum(page);
  const id = await page.locator('#browse-list li[data-kind="song"]').first().getAttribute('data-id');
  await page.locator('#list-more').tap();
  await page.locator('dialog.sheet').getByRole('button', { name: 'Keep on this phone' }).tap();
  await expect(page.locator('#toast')).toContainText('on this phone', { timeout: 60_000 });
  await expect(page.locator('#toast')).toContainText(/Kept \d+ songs/, { timeout: 60_000 });
  const kept = (song) => page.evaluate((wanted) => fetch(`stream.cgi?id=${encodeURIComponent(wanted)}`)
    .then((answer) => answer.status, () => 'no answer'), song);
  await context.setOffline(true);
  expect(await kept(id)).toBe(200);
  await context.setOffline(false);
  // A song not kept still streams from the server with the worker in place.
  await page.goto(`${WEB_UI}#/browse/musiclib_music_album`);
  await page.locator('#browse-list li a').nth(1).click();
  const other = page.locator('#browse-list li[data-kind="song"]').first();
  const otherId = await other.getAttribute('data-id');
  expect(otherId).not.toBe(id);
  await other.locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.goto(`${WEB_UI}#/`);
  await logout(page);
  await context.setOffline(true);
  expect(await kept(id)).toBe('no answer');
  await context.setOffline(false);
});

test('over plain HTTP nothing is kept and Settings says why', async ({ page }) => {
  // What a page served over http:// to a phone sees.
  await page.addInitScript(() => Object.defineProperty(window, 'isSecureContext', { value: false }));
  await page.setViewportSize({ width: 375, height: 667 });
  await login(page, demoUser({ personal: false }));
  await openFirstAlbum(page);
  await page.locator('#list-more').tap();
  const sheet = page.locator('dialog.sheet');
  await expect(sheet.getByRole('button', { name: 'Add to queue' })).toBeVisible();
  await expect(sheet.getByRole('button', { name: 'Keep on this phone' })).toHaveCount(0);
  await sheet.getByRole('button', { name: 'Cancel' }).tap();
  await page.goto(`${WEB_UI}#/settings`);
  await expect(page.locator('#kept-note')).toHaveText(/needs the secure address \(https:\/\/\)/);
  await expect(page.locator('#kept-list')).toBeHidden();
});
