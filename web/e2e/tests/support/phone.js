// The fixtures every scenario uses: a page that fails the test on any
// console error, screenshots kept under the build tree, and the login.
const path = require('path');
const base = require('@playwright/test');

const { screenshots } = require('../../paths');

const { expect } = base;

const test = base.test.extend({
  // Console errors and uncaught exceptions fail the test, except for the
  // failed loads that a scenario provokes on purpose and names. So does a
  // POST of the page without what the server's same-origin check needs.
  page: async ({ page, baseURL }, use) => {
    const problems = [];
    const posts = [];
    const origin = new URL(baseURL).origin;
    // A POST the page sends as the test ends (a scrobble, say) can no longer
    // be asked for its headers; those sent before are all checked.
    let ended = false;
    page.on('request', (request) => {
      if (ended || request.method() !== 'POST') return;
      posts.push(request.allHeaders().then((headers) => {
        const same = headers.origin === origin && headers['sec-fetch-site'] === 'same-origin';
        // Chromium sends Sec-Fetch-Site with every request to this server: a
        // POST without it was cut off (a reload, a logout, the page closing)
        // and shows only its provisional headers, nothing to judge it by.
        const cutOff = !('sec-fetch-site' in headers);
        if (!same && !cutOff) problems.push(`POST ${request.url()} without same-origin headers`);
      }, (error) => {
        if (!ended) problems.push(`POST ${request.url()}: ${error.message}`);
      }));
    });
    page.expectedErrors = [];
    page.on('console', (message) => {
      if (message.type() === 'error' && !page.expectedErrors.some((pattern) => pattern.test(message.text()))) {
        problems.push(`console: ${message.text()} (${message.location().url})`);
      }
    });
    page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
    // The covers on their way, which a logout must let arrive first.
    page.coversLoading = new Set();
    page.on('request', (request) => {
      if (/\/getcover\.cgi\//.test(request.url())) page.coversLoading.add(request);
    });
    const arrived = (request) => page.coversLoading.delete(request);
    page.on('requestfinished', arrived);
    page.on('requestfailed', arrived);
    await use(page);
    ended = true;
    await Promise.all(posts);
    expect(problems, 'problems on the page').toEqual([]);
  },
});

async function screenshot(page, name) {
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: path.join(screenshots, `${name}.png`), fullPage: true });
}

// Every control a thumb can reach is at least 44 px both ways. A radio
// button counts through the label around it.
async function expectTouchTargets(page) {
  const small = await page.evaluate(() => {
    const targets = document.querySelectorAll('button, a[href], input, select, textarea, label.choice-option');
    const misses = [];
    for (const target of targets) {
      if (target.matches('label.choice-option input')) continue;
      const box = target.getBoundingClientRect();
      if (box.width === 0 && box.height === 0) continue;
      if (box.width < 44 || box.height < 44) {
        const name = (target.textContent || target.getAttribute('aria-label') || '').trim();
        misses.push(`${target.tagName.toLowerCase()} "${name}" ${Math.round(box.width)}x${Math.round(box.height)}`);
      }
    }
    return misses;
  });
  expect(small, 'controls smaller than 44 px').toEqual([]);
}

// Nothing sticks out sideways on the narrowest phone screen.
async function expectNoSidewaysScroll(page) {
  const [content, screen] = await page.evaluate(() => {
    const root = document.documentElement;
    return [root.scrollWidth, root.clientWidth];
  });
  expect(content, 'page wider than the screen').toBeLessThanOrEqual(screen);
}

async function login(page, user) {
  await page.goto('/3rdparty/Tunora/webUI/');
  await page.locator('#login-user').fill(user.user);
  await page.locator('#login-password').fill(user.password);
  await page.getByRole('button', { name: 'Log in' }).click();
  await expect(page.locator('#root-menu > li')).toHaveCount(8);
}

// Forgets the queue the server keeps for user (which a login on a new
// phone picks up), for a scenario that starts from none.
async function forgetServerQueue(user) {
  const server = process.env.TUNORA_WEB_URL;
  const web = await base.request.newContext({
    baseURL: `${server}/3rdparty/Tunora/webUI/`, extraHTTPHeaders: { Origin: server },
  });
  expect((await web.post('login.cgi', { form: { user: user.user, password: user.password } })).status()).toBe(200);
  expect((await web.post('listening.cgi', { form: { queue: '' } })).status()).toBe(200);
  await web.post('logout.cgi');
  await web.dispose();
}

// Waits for the page to say the logout is done: a login started before that
// would leave the page's last requests to meet a dead session (a slower
// server, such as the emulated powerpc programs, widens that window). The
// covers the page is still loading would meet it as well, so they load first.
async function logout(page) {
  await expect.poll(() => page.coversLoading.size, { timeout: 60_000 }).toBe(0);
  await page.getByRole('button', { name: 'Log out' }).click();
  await expect(page.getByRole('alert')).toHaveText('You are logged out.');
}

module.exports = {
  test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login, logout, forgetServerQueue,
};
