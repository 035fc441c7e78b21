// Each run starts with no screenshots, so the folder shows this run only.
const fs = require('fs');
const { screenshots } = require('./paths');

module.exports = () => {
  fs.rmSync(screenshots, { recursive: true, force: true });
  fs.mkdirSync(screenshots, { recursive: true });
};
