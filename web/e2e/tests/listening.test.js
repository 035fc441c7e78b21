// What a listener keeps, on the page: the heart and the rating on the
// player (a radio group a screen reader can use), the Favourites, Recently
// played and Most played lists from the home screen, play counts, and the
// page telling the server what plays ("now" at the start, one play after
// half the song or four minutes of real listening).
const { test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const scrobbles = (page) => {
  const seen = [];
  page.on('request', (request) => {
    if (request.method() === 'POST' && request.url().endsWith('/listening.cgi')) {
      seen.push(Object.fromEntries(new URLSearchParams(request.postData() || '')));
    }
  });
  return seen;
};

test('the heart and the stars on the player are kept by the server and fill the Favourites list', async ({ page }) => {
  const seen = scrobbles(page);
  await login(page, demoUser({ personal: true }));
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
  const song = page.locator('#browse-list > li[data-kind="song"]').nth(2);
  const id = await song.getAttribute('data-id');
  const title = await song.locator('.row-title').textContent();
  await song.locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await expect.poll(() => seen.filter((entry) => entry.scrobble === 'now').map((entry) => entry.id)).toEqual([id]);
  await page.locator('#mini-player a.mini-open').click();

  await expect(page.locator('#favourite')).toHaveAttribute('aria-pressed', 'false');
  await page.locator('#favourite').click();
  await expect(page.locator('#favourite')).toHaveAttribute('aria-pressed', 'true');
  await page.getByRole('radio', { name: '4 stars' }).check();
  await expect(page.getByRole('radio', { name: '4 stars' })).toBeChecked();
  for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
    await page.setViewportSize(size);
    await expectTouchTargets(page);
    await expectNoSidewaysScroll(page);
    await screenshot(page, `42-player-marks-${size.width}x${size.height}`);
  }

  // After a reload the marks come from the server again.
  await page.reload();
  await expect(page.locator('#favourite')).toHaveAttribute('aria-pressed', 'true');
  await expect(page.getByRole('radio', { name: '4 stars' })).toBeChecked();
  // A screen reader's arrow key moves the rating; "No rating" takes it back.
  await page.getByRole('radio', { name: '4 stars' }).focus();
  await page.keyboard.press('ArrowRight');
  await expect(page.getByRole('radio', { name: '5 stars' })).toBeChecked();
  await page.getByRole('radio', { name: 'No rating' }).check();
  // The page sends each change as it is made: read the server once it has it.
  const marks = async () => {
    const state = await (await page.request.get(`/3rdparty/Tunora/webUI/listening.cgi?id=${encodeURIComponent(id)}`)).json();
    return [state.starred, state.rating];
  };
  await expect.poll(marks).toEqual([true, 0]);

  await page.goto('/3rdparty/Tunora/webUI/#/');
  await page.locator('#open-favourites').click();
  const first = page.locator('#listening-list > li').first();
  await expect(first).toHaveAttribute('data-id', id);
  await expect(first.locator('.row-title')).toHaveText(title);
  await expect(first.locator('button.row-heart')).toHaveAttribute('aria-pressed', 'true');
  await expectTouchTargets(page);
  await screenshot(page, '43-favourites');
  // Unstarred from the row, it is gone from the list the next time.
  await first.locator('button.row-heart').click();
  await expect(first.locator('button.row-heart')).toHaveAttribute('aria-pressed', 'false');
  await page.reload();
  await expect(page.locator(`#listening-list > li[data-id="${id}"]`)).toHaveCount(0);

  // Any song row's "More" adds it to the favourites as well.
  await page.goto('/3rdparty/Tunora/webUI/#/browse/musiclib_music_all');
  await song.locator('button.more').click();
  await page.locator('dialog.sheet').getByRole('button', { name: 'Add to favourites', exact: true }).click();
  await expect(page.locator('#toast')).toContainText('Added to your favourites');
  await page.goto('/3rdparty/Tunora/webUI/#/listening/favourites');
  await expect(page.locator('#listening-list > li').first()).toHaveAttribute('data-id', id);
});

test('a played song shows in Recently played and Most played with its count', async ({ page, baseURL }) => {
  await login(page, demoUser({ personal: false }));
  const all = await (await page.request.get('/3rdparty/Tunora/webUI/browse.cgi?by=musiclib_music_all')).json();
  const [one, two] = all.items.map((item) => item.id);
  const played = (id) => page.request.post('/3rdparty/Tunora/webUI/listening.cgi', {
    form: { id, scrobble: 'played' }, headers: { Origin: new URL(baseURL).origin },
  });
  for (const id of [two, two, two, one]) expect((await played(id)).status()).toBe(200);

  await page.goto('/3rdparty/Tunora/webUI/#/');
  await page.locator('#open-recent').click();
  await expect(page.locator('#listening-list > li').first()).toHaveAttribute('data-id', one);
  await page.goto('/3rdparty/Tunora/webUI/#/');
  await page.locator('#open-most').click();
  const top = page.locator('#listening-list > li').first();
  await expect(top).toHaveAttribute('data-id', two);
  await expect(top.locator('.row-detail')).toContainText(/\d+ plays/);
  await screenshot(page, '44-most-played');
  // A tap plays the list from there.
  await top.locator('button.row-main').tap();
  await expect(page.locator('body')).toHaveAttribute('data-player-state', 'playing');
  await page.locator('#mini-player a.mini-open').click();
  await expect(page.locator('#plays')).toHaveText(/^Played \d+ times$/);
});

// The rule for a play, on a player stand-in in the page itself: real
// listening only, half the song or four minutes, once per listen.
test('one play after half the song or four minutes heard, seeks not counted, again after a restart',
     async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  const told = await page.evaluate(async () => {
    const { followListening } = await import('/3rdparty/Tunora/webUI/scrobbler.js');
    const said = [];
    const run = (duration, steps) => {
      const player = new EventTarget();
      Object.assign(player, { current: { key: 1, id: 'x', seekable: true }, state: 'playing', position: 0, duration });
      followListening(player, (id, what) => { said.push(`${duration}:${what}`); return Promise.resolve(); });
      player.dispatchEvent(new Event('queue'));
      player.dispatchEvent(new Event('state'));
      for (const step of steps) {
        if (step === 'restart') {
          player.position = 0;
          player.dispatchEvent(new Event('started'));
          player.dispatchEvent(new Event('state'));
          continue;
        }
        player.position += step;
        player.dispatchEvent(new Event('time'));
      }
    };
    run(100, Array(49).fill(1));          // 49 s of 100: not yet
    run(100, [...Array(20).fill(1), 60, ...Array(29).fill(1)]);  // a seek of 60 s adds nothing
    run(100, Array(51).fill(1));          // half: one play
    run(600, Array(241).fill(1));         // four minutes of a long song: one play
    run(100, [...Array(60).fill(1), 'restart', ...Array(60).fill(1)]);  // a restart is a new listen
    return said;
  });
  expect(told).toEqual([
    '100:now', '100:now', '100:now', '100:played', '600:now', '600:played',
    '100:now', '100:played', '100:now', '100:played',
  ]);
});
