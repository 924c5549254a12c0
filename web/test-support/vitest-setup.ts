// Component tests wait for React's lazy chunks and effects; on a loaded two-core machine the
// library's one-second default is too tight.
import { configure } from '@testing-library/react';

configure({ asyncUtilTimeout: 5000 });
