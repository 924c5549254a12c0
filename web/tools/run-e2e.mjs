// Browser tests against the production build; none yet.
console.log('no browser tests yet');
