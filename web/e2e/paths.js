// Where the runs leave what a person looks at afterwards: below the build
// tree that serve.sh names, never in the source tree.
const path = require('path');

const buildDir = path.resolve(process.env.TUNORA_BUILD_DIR || path.join(__dirname, '..', '..', 'build', 'release'));

module.exports = {
  screenshots: path.join(buildDir, 'web-e2e', 'screenshots'),
  results: path.join(buildDir, 'web-e2e', 'test-results'),
};
