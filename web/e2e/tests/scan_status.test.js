// startScan and getScanStatus on a server without a music folder to scan
// (the demo's library is made whole at its start): the status answers as
// the OpenSubsonic description says, in JSON and XML alike, with no scan
// under way; a scan is refused, to a user who is no administrator as not
// allowed. The scans of a music folder are tests/web/own-music.sh's.
const { test, expect, request: playwrightRequest } = require('@playwright/test');
const { demoUser, users } = require('./support/appliance');
const { schemaErrors, parseXml } = require('./support/opensubsonic');

const base = process.env.TUNORA_WEB_URL;
const webUI = `${base}/3rdparty/Tunora/webUI/`;

async function apiKey(user) {
  const page = await playwrightRequest.newContext({ baseURL: webUI, extraHTTPHeaders: { Origin: base } });
  expect((await page.post('login.cgi', { form: { user: user.user, password: user.password } })).status()).toBe(200);
  const made = await page.post('app_passwords.cgi', { form: { name: 'scan status' } });
  expect(made.status()).toBe(200);
  const { password } = await made.json();
  await page.dispose();
  return password;
}

async function call(endpoint, key, format = 'json') {
  const url = new URL(`${base}/rest/${endpoint}`);
  for (const [name, value] of Object.entries({ v: '1.16.1', c: 'tunora-test', f: format, apiKey: key }))
    url.searchParams.set(name, value);
  const answer = await fetch(url);
  return format === 'json' ? answer.json() : parseXml(await answer.text());
}

test('without a music folder to scan, the status says no scan runs and a scan is refused', async () => {
  const listener = await apiKey(demoUser({ personal: false }));
  const status = await call('getScanStatus', listener);
  expect(await schemaErrors('getScanStatus', status)).toEqual([]);
  expect(status['subsonic-response'].scanStatus).toEqual({ scanning: false });
  const xml = (await call('getScanStatus', listener, 'xml'))['subsonic-response'];
  expect(xml.scanStatus['@scanning']).toBe('false');

  const refused = await call('startScan', listener);
  expect(await schemaErrors('startScan', refused)).toEqual([]);
  expect(refused['subsonic-response'].error.code).toBe(50);
  const admin = await apiKey(users.find((entry) => entry.admin));
  const none = await call('startScan', admin);
  expect(await schemaErrors('startScan', none)).toEqual([]);
  expect(none['subsonic-response'].status).toBe('failed');
  expect(none['subsonic-response'].error.code).toBe(0);
});
