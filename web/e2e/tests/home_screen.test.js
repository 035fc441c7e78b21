// Adding the page to the home screen, and the page on a small phone and
// for assistive technology: the manifest and its icons, every player
// control, the rating and the play count in view at 390x844 and 375x667,
// focus on each new screen's heading, controls that stand out from their
// background.
const { test, expect, screenshot, login, logout } = require('./support/phone');
const { demoUser } = require('./support/appliance');

const WEB_UI = '/3rdparty/Tunora/webUI/';

test('the manifest names the app, opens standalone inside the page folder, and its icons are there',
     async ({ page }) => {
  await page.goto(WEB_UI);
  const href = await page.locator('link[rel="manifest"]').getAttribute('href');
  const address = new URL(href, page.url());
  const answer = await page.request.get(address.href);
  expect(answer.status()).toBe(200);
  expect(answer.headers()['content-type']).toMatch(/^application\/manifest\+json/);
  const manifest = await answer.json();
  expect(manifest).toMatchObject({ name: 'Tunora', display: 'standalone', theme_color: expect.stringMatching(/^#/),
                                   background_color: expect.stringMatching(/^#/) });
  expect(new URL(manifest.start_url, address).pathname.startsWith(WEB_UI)).toBe(true);
  expect(new URL(manifest.scope, address).pathname).toBe(WEB_UI);

  const icons = [];
  for (const icon of manifest.icons) {
    const src = new URL(icon.src, address).href;
    const size = await page.evaluate(async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      return `${image.naturalWidth}x${image.naturalHeight}`;
    }, src);
    expect(size, icon.src).toBe(icon.sizes);
    icons.push([icon.sizes, icon.purpose || 'any']);
  }
  expect(icons).toEqual(expect.arrayContaining([
    ['180x180', 'any'], ['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]));
  const touchIcon = await page.locator('link[rel="apple-touch-icon"]').getAttribute('sizes');
  expect(touchIcon).toBe('180x180');
});

for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
  test(`at ${size.width}x${size.height} every player control, the rating and the play count show without scrolling`,
       async ({ page }) => {
    await page.setViewportSize(size);
    await login(page, demoUser({ personal: false }));
    const controls = ['#cover', '#track-title', '#seek', '#shuffle', '#previous', '#play', '#next', '#repeat',
      'a.queue-link', '#favourite', '#rating', '#plays'];
    for (const way of ['musiclib_music_all', 'inetradio_favorite']) {
      await page.goto(`${WEB_UI}#/browse/${way}`);
      await page.locator('#browse-list > li.playable button.row-main').first().tap();
      await page.locator('#mini-player a.mini-open').click();
      await expect(page.locator('#track-title')).not.toHaveText('Nothing is playing');
      // A station has no seek bar and no marks.
      const live = way.startsWith('inetradio_');
      if (!live) await expect(page.locator('#plays')).toHaveText(/played/i);
      for (const control of controls) {
        if (live && ['#seek', '#favourite', '#rating', '#plays'].includes(control)) {
          await expect(page.locator(control)).toBeHidden();
        } else {
          await expect(page.locator(control), control).toBeInViewport({ ratio: 1 });
        }
      }
      const overflow = await page.evaluate(() => document.documentElement.scrollHeight - window.innerHeight);
      expect(overflow, 'the player screen scrolls').toBeLessThanOrEqual(0);
      if (!live) await screenshot(page, `24-player-${size.width}x${size.height}-song`);
    }
    await screenshot(page, `24-player-${size.width}x${size.height}-station`);
  });
}

// The contrast of a control's edge (or its fill) against what lies behind it.
function edgeContrasts(selectors) {
  const channel = (value) => {
    const c = value / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const parse = (color) => color.match(/[\d.]+/g).map(Number);
  const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  const behind = (element) => {
    for (let at = element.parentElement; at; at = at.parentElement) {
      const [r, g, b, a = 1] = parse(getComputedStyle(at).backgroundColor);
      if (a > 0.5) return [r, g, b];
    }
    return parse(getComputedStyle(document.body).backgroundColor);
  };
  const ratio = (one, two) => {
    const [high, low] = [luminance(one), luminance(two)].sort((x, y) => y - x);
    return (high + 0.05) / (low + 0.05);
  };
  const found = [];
  for (const selector of selectors) {
    for (const element of document.querySelectorAll(selector)) {
      if (!element.getClientRects().length) continue;
      const style = getComputedStyle(element);
      const [r, g, b, a = 1] = parse(style.backgroundColor);
      const edge = parseFloat(style.borderTopWidth) > 0 ? parse(style.borderTopColor) : a > 0.5 ? [r, g, b] : null;
      found.push({ selector, ratio: edge ? Math.round(ratio(edge, behind(element)) * 100) / 100 : 0 });
    }
  }
  return found;
}

test('focus goes to each new heading, the login has its heading, controls stand out 3:1, '
     + 'and the logout note is no error', async ({ page }) => {
  await page.goto(WEB_UI);
  await expect(page.locator('h1:visible')).toHaveText('Tunora');
  const fields = await page.evaluate(edgeContrasts, ['#login-user', '#login-password', 'button.primary']);
  expect(fields).toHaveLength(3);
  for (const field of fields) expect(field.ratio, field.selector).toBeGreaterThanOrEqual(3);

  await login(page, demoUser({ personal: false }));
  const focused = () => page.evaluate(() => [document.activeElement.tagName, document.activeElement.textContent]);
  expect(await focused()).toEqual(['H1', 'Tunora']);
  await page.locator('a.menu-row[data-id="musiclib_music_album"]').click();
  await expect(page.locator('#title')).toHaveText(/./);
  expect(await focused()).toEqual(['H1', await page.locator('#title').textContent()]);
  await expect(page.locator('#browse-list > li').first()).toBeVisible();
  await page.locator('#browse-list > li a.row').first().click();
  await expect(page.locator('#browse-list > li.playable').first()).toBeVisible();
  expect((await focused())[0]).toBe('H1');
  const buttons = await page.evaluate(edgeContrasts, ['.list-tools .secondary', '#list-more', '#search']);
  expect(buttons.length).toBeGreaterThanOrEqual(2);
  for (const button of buttons) expect(button.ratio, button.selector).toBeGreaterThanOrEqual(3);
  await page.goto(`${WEB_UI}#/playlist`);
  const form = await page.evaluate(edgeContrasts, ['#playlist-name', 'label.choice-option']);
  for (const field of form) expect(field.ratio, field.selector).toBeGreaterThanOrEqual(3);

  await page.goto(`${WEB_UI}#/`);
  await logout(page);
  const note = page.getByRole('alert');
  await expect(note).toHaveText('You are logged out.');
  const [noteColor, errorColor] = await page.evaluate(() => {
    const probe = document.createElement('p');
    probe.className = 'form-message';
    document.body.append(probe);
    const colors = [getComputedStyle(document.querySelector('[role="alert"]')).color, getComputedStyle(probe).color];
    probe.remove();
    return colors;
  });
  expect(noteColor).not.toBe(errorColor);
  await screenshot(page, '25-logged-out');
});
