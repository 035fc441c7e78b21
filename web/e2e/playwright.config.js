// Runs the end-to-end scenarios in Debian's Chromium on a phone-sized
// screen, against the server that scripts/serve.sh starts (the test
// command's stage scripts/test.d/50-web.sh shows how). No browser is
// downloaded; the machine's own Chromium is driven directly.
const { defineConfig } = require('@playwright/test');
const { results } = require('./paths');

if (!process.env.TUNORA_WEB_URL) {
  throw new Error('TUNORA_WEB_URL is not set: run the tests through scripts/serve.sh --run');
}

module.exports = defineConfig({
  testDir: './tests',
  testMatch: '**/*.test.js',
  outputDir: results,
  globalSetup: './global-setup.js',
  // The scenarios share one appliance and one session file.
  workers: 1,
  fullyParallel: false,
  forbidOnly: Boolean(process.env.CI),
  retries: 0,
  timeout: 90_000,
  expect: { timeout: 15_000 },
  reporter: [['list'], ['./summary-reporter.js']],
  use: {
    baseURL: process.env.TUNORA_WEB_URL,
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
    locale: 'en-US',
    trace: 'retain-on-failure',
    screenshot: 'only-on-failure',
    launchOptions: {
      executablePath: process.env.TUNORA_CHROMIUM || '/usr/bin/chromium',
      // Nothing outside this machine answers: keep Chromium from trying.
      args: [
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-domain-reliability',
        '--disable-sync',
        '--no-default-browser-check',
        '--no-first-run',
        '--disable-features=MediaRouter,OptimizationHints,Translate',
      ],
    },
  },
});
